// Recording and playing back sessions at the door between the game and the machine: a recording
// host passes every call through and writes what the game read from outside; a replaying host
// serves those reads from a replay, so the game runs exactly as it ran, frame for frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "replay/replay_format.h"

namespace zepa {

// The checksums of the game's tables, in the order of the table names the host was given; the span
// stays valid until the next call. Handed in by whoever owns the tables.
using ChecksumSource = std::function<std::span<const uint64_t>()>;

// Passes everything to another host; the recording and replaying hosts change only what they must.
// The pump, closing the window and loading pictures are the shared ones of Host, over the other
// host's primitives.
class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  uint32_t NowMs() override { return inner_.NowMs(); }
  void SleepMs(uint32_t ms) override { inner_.SleepMs(ms); }
  void OpenDisplay() override { inner_.OpenDisplay(); }
  void ShowMainWindow() override { inner_.ShowMainWindow(); }
  void Present(const uint16_t* pixels, int pitchPixels) override { inner_.Present(pixels, pitchPixels); }
  void ReleaseDisplay() override { inner_.ReleaseDisplay(); }
  std::string ProgramFolder() override { return inner_.ProgramFolder(); }
  HostInput& Input() override { return inner_.Input(); }
  bool OpenAudioDevice(std::string& reason) override { return inner_.OpenAudioDevice(reason); }
  // What plays is not part of a session: sound never changes a frame or a random draw.
  HostAudio& Audio() override { return inner_.Audio(); }
  void ShowMessageBox(std::string_view text, std::string_view title) override { inner_.ShowMessageBox(text, title); }
  void WriteError(std::string_view text) override { inner_.WriteError(text); }
  WindowEvent NextWindowEvent() override { return inner_.NextWindowEvent(); }
  void Note(std::string_view call) override { inner_.Note(call); }

 protected:
  // Ends the process through another host. Its EndProcess never returns; the throw after it only
  // says so to the compiler, which does not carry [[noreturn]] through a virtual call.
  [[noreturn]] static void EndThrough(Host& host, int status) {
    host.EndProcess(status);
    throw ProcessEnd{status};
  }

  Host& inner_;
};

class RecordingHost final : public ForwardingHost, public HostInput, public JoystickRefusals {
 public:
  explicit RecordingHost(Host& inner) : ForwardingHost(inner) {}

  // Creates the replay file for checkpoints of the tables named; false with `error` naming the file
  // when it cannot be written.
  bool Open(const std::string& path, std::span<const std::string_view> tables, std::string& error);
  // Where the checkpoints' checksums come from; set once the program exists.
  void SetChecksumSource(ChecksumSource source) { checksums_ = std::move(source); }

  // Inside a match played with rollback the reads rest on predictions until their frame is
  // confirmed: from here on they are held back, frame by frame (a frame's records begin with its
  // keyboard read), and written as a straight session would have read them.
  void HoldFrames();
  // The oldest frame held is confirmed: written, its keyboard read with the keys of `patch` (key,
  // state) put right, and its checkpoint when one falls due, with `checkpoint`'s sums.
  void ReleaseFrame(std::span<const std::pair<uint8_t, uint8_t>> patch, std::span<const uint64_t> checkpoint);
  // The frames held after the first `keep` are played again: their records go, and so does the
  // frame being read now, but for the window events.
  void DropFrames(size_t keep);
  // The match ended on the oldest frame held, confirmed: its keyboard read is written, put right,
  // what came after it goes but for the window events, and the records are written as they come.
  void EndHold(std::span<const std::pair<uint8_t, uint8_t>> patch);

  void Present(const uint16_t* pixels, int pitchPixels) override;
  HostInput& Input() override { return *this; }
  bool OpenAudioDevice(std::string& reason) override;
  [[noreturn]] void EndProcess(int status) override;
  // What the other host's pump finds, recorded on the way to the game.
  WindowEvent NextWindowEvent() override;

 private:
  // HostInput, recorded.
  void GetKeyboardState(uint8_t state[256]) override;
  std::vector<HostJoystick> AttachedJoysticks() override;
  bool ReadJoystick(int slot, HostJoystickReading& reading) override;
  bool JoystickConnected(int slot) override;
  int32_t CreateJoystickEvent() override;
  void SetJoystickNotification(int slot, int32_t eventId) override;
  void SignalJoystickEvent(int32_t eventId) override;
  bool TakeJoystickSignal(int32_t& eventId) override;
  DeviceStatus Refusal(int slot, JoystickStep step) override;

  // A write that failed is told once, at once; the session goes on unrecorded.
  void ReportWriteFailure();

  // A record held back, as the writer takes it.
  struct Held {
    ReplayTag tag{};
    int32_t value = 0;
    int32_t extra = 0;
    std::array<uint8_t, 256> keys{};
    HostJoystickReading reading{};
  };
  // Holds the record, or says false when it is to be written now.
  bool Hold(const Held& record);
  void Write(const Held& record);
  // Writes the held records before `end`, the first keyboard read among them put right.
  void WriteHeld(size_t end, std::span<const std::pair<uint8_t, uint8_t>> patch, std::span<const uint64_t> checkpoint);
  // Where the pad reads just before the held keyboard read `read` begin: they are that frame's.
  size_t PadReadsBefore(size_t read) const;
  // Keeps of the held records from `from` on only the window events.
  void KeepEventsFrom(size_t from);

  ReplayWriter writer_;
  ChecksumSource checksums_;
  uint64_t frames_ = 0;
  bool reported_ = false;
  bool holding_ = false;
  bool dropFrame_ = false;  // the next frame presented is one played again
  // Enough for the frames a rollback keeps; more than that ends the recording.
  static constexpr size_t kHeldRecords = 512;
  std::vector<Held> held_;
};

class ReplayingHost final : public ForwardingHost, public HostInput, public JoystickRefusals {
 public:
  enum class Mode {
    // In the window at normal speed: only the ways out (click, close, left Alt+F4) are the
    // player's; the session ends when the replay does.
    kWatch,
    // Headless, checking every checkpoint: the first difference ends the run.
    kVerify,
  };
  // What ended a replay early; empty while it is in step.
  struct Outcome {
    std::string desync;
    uint64_t frames = 0;
    uint64_t checkpoints = 0;
    bool reachedEnd = false;
  };
  // The status the process ends with when the replay goes out of step.
  static constexpr int kDesyncStatus = 3;

  // `replay` was read with the table names of the checksum source.
  ReplayingHost(Host& inner, const Replay& replay, Mode mode)
      : ForwardingHost(inner), replay_(replay), mode_(mode), cursor_(replay) {}

  void SetChecksumSource(ChecksumSource source) { checksums_ = std::move(source); }
  const Outcome& Result() const { return outcome_; }

  // The real window's events first (in watch mode a click or a close request is the player's way
  // out), then every window event recorded before the next read.
  void PumpMessages() override;
  void Present(const uint16_t* pixels, int pitchPixels) override;
  HostInput& Input() override { return *this; }
  bool OpenAudioDevice(std::string& reason) override;
  [[noreturn]] void EndProcess(int status) override;

 private:
  void GetKeyboardState(uint8_t state[256]) override;
  std::vector<HostJoystick> AttachedJoysticks() override;
  bool ReadJoystick(int slot, HostJoystickReading& reading) override;
  bool JoystickConnected(int slot) override;
  int32_t CreateJoystickEvent() override;
  void SetJoystickNotification(int /*slot*/, int32_t /*eventId*/) override {}
  void SignalJoystickEvent(int32_t /*eventId*/) override {}
  bool TakeJoystickSignal(int32_t& /*eventId*/) override { return false; }
  DeviceStatus Refusal(int slot, JoystickStep step) override;

  // The next record, which must carry `tag`; ends the run when the recording says otherwise.
  ReplayRecord Take(ReplayTag tag, const char* asked);
  [[noreturn]] void OutOfStep(const std::string& what);
  // The recording is used up: the session ends as a close would end it.
  [[noreturn]] void RanOut();
  // The window events recorded before the next read, to the game's handlers.
  void DeliverRecordedEvents();
  bool NextIs(ReplayTag tag) const { return !cursor_.AtEnd() && cursor_.PeekTag() == tag; }

  const Replay& replay_;
  Mode mode_;
  ReplayCursor cursor_;
  ChecksumSource checksums_;
  bool playerLeaving_ = false;
  bool ranOut_ = false;
  Outcome outcome_;
};

}  // namespace zepa
