// Replay files: everything a session read from outside (keyboard states, joysticks, window events,
// the audio check), in the order it was read, with a checksum of the game's tables every 60 frames.
//
// Layout (integers little-endian; "varint" is LEB128, "svarint" zigzag LEB128; a string is a varint
// length followed by its bytes):
//   header   "ZEPAREPL", u16 format version, string game version, u16 checkpoint interval in
//            frames, u8 table count, the table names as strings
//   records  one tag byte each, then:
//     'K' keyboard read      varint n, then n x (u8 key code, u8 state): the bytes that differ from
//                            the previous read (all 0 before the first)
//     'A' joysticks attached varint n (at most 256), then n x (varint slot, string (unused), string
//                            product name, varint axis count, axis count x varint axis slot, u8
//                            d-pad steers)
//     'J' joystick read      varint slot, u8 connected; when connected, u8 changed and, when it
//                            changed since the slot's last read, 8 x svarint axes, 4 x svarint
//                            hats, 32 x u8 buttons
//     'C' joystick connected varint slot, u8 connected
//     'V' event created      svarint id
//     'R' refusal checked    svarint status (0 accepted, 1 not acquired, 2 input lost, 3 failed)
//     'W' window event       u8 kind (0 click, 1 close, 2 joystick notification + svarint id,
//                            3 joystick plugged in)
//     'U' audio device       u8 opened, string reason
//     'F' frame presented
//     'S' checkpoint         one u64 per table, after every interval-th 'F'
//     'E' end of process     svarint status
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/host_input.h"

namespace zepa {

inline constexpr char kReplayMagic[8] = {'Z', 'E', 'P', 'A', 'R', 'E', 'P', 'L'};
// 2: the match checksum covers the frame locals and the landing mark, the input checksum the
// joysticks' own state.
inline constexpr uint16_t kReplayFormatVersion = 2;
inline constexpr uint16_t kCheckpointIntervalFrames = 60;
// A replay is held as its own bytes while it plays; ten minutes of play take well under 1 MB.
inline constexpr size_t kReplayMaxBytes = 64u << 20;
inline constexpr size_t kReplayMaxString = 256;
inline constexpr int kReplayMaxJoystickSlot = 255;
// More joysticks than there are slots in one list is no machine's.
inline constexpr size_t kReplayMaxJoysticks = kReplayMaxJoystickSlot + 1;
// The recording reaches the disk at least this often, so a session that ends badly keeps nearly all.
inline constexpr uint32_t kReplayFlushIntervalMs = 500;

enum class ReplayTag : uint8_t {
  kKeyboard = 'K',
  kJoysticksAttached = 'A',
  kJoystickRead = 'J',
  kJoystickConnected = 'C',
  kEventCreated = 'V',
  kRefusal = 'R',
  kWindowEvent = 'W',
  kAudioDevice = 'U',
  kFrame = 'F',
  kCheckpoint = 'S',
  kEnd = 'E',
};

// One decoded record; what it carries beyond these is read from the cursor that decoded it.
struct ReplayRecord {
  ReplayTag tag{};
  int32_t value = 0;  // slot, id, status, refusal, WindowEvent, audio opened
  int32_t extra = 0;  // joystick read and connection: connected; window event: the notification's id
};

// A replay as the file's own bytes, checked whole when it was read, with what its header says. The
// records are decoded one at a time while it plays (ReplayCursor), so a replay in memory is the
// size of its file.
struct Replay {
  std::string gameVersion;
  uint16_t checkpointInterval = kCheckpointIntervalFrames;
  std::vector<std::string> tableNames;
  // For each of the replay's tables, its place in the list of tables the reader was given.
  std::vector<uint8_t> tableSlots;
  std::vector<uint8_t> bytes;
  size_t recordsBegin = 0;
  size_t recordsEnd = 0;  // after the last whole record
  uint64_t records = 0;
  uint64_t frames = 0;
  bool ended = false;  // the session's end is recorded
  // The file stops inside a record (its game was killed, or the disk filled): it plays as far as
  // its last whole record, and `recordsEnd` is where it was cut.
  bool cut = false;
};

// Checks and keeps a whole replay; false with `error` saying what is wrong (and at which byte) when
// the bytes are no replay this game can play. `tables` names the checksums the game computes: a
// replay must name each of them once, and no other. Keeps nothing but the bytes and the header: what
// it allocates is the file's size and a header's worth.
bool ParseReplay(std::vector<uint8_t> bytes, std::span<const std::string_view> tables, Replay& replay,
                 std::string& error);

// Reads and checks a replay file; `error` names the file and what is wrong. Never blocks: a FIFO or
// device named like a replay is refused, not waited on.
bool LoadReplay(const std::string& path, std::span<const std::string_view> tables, Replay& replay, std::string& error);

// Decodes a checked replay's records in order. It keeps what the records so far add up to (the
// keyboard, each joystick's last reading), and allocates nothing while it walks, except for the
// list a joysticks-attached record is asked for.
class ReplayCursor {
 public:
  explicit ReplayCursor(const Replay& replay);

  bool AtEnd() const { return pos_ >= replay_->recordsEnd; }
  // The tag of the record Next would give; only when not AtEnd.
  ReplayTag PeekTag() const { return static_cast<ReplayTag>(replay_->bytes[pos_]); }
  // Decodes the next record; false at the end.
  bool Next(ReplayRecord& record);
  // Where the next record starts in the replay's bytes.
  size_t Pos() const { return pos_; }
  // Goes to the end: nothing more is read.
  void Finish() { pos_ = replay_->recordsEnd; }

  // The keyboard after the last 'K'.
  const std::array<uint8_t, 256>& Keys() const { return keys_; }
  // The joystick's full reading after the last 'J'.
  const HostJoystickReading& Reading() const { return readings_[readingSlot_]; }
  // The list of the last 'A'.
  std::vector<HostJoystick> Joysticks() const;
  // The reason of the last 'U'.
  std::string Reason() const;
  // The replay's table `t` in the last 'S'.
  uint64_t Checksum(size_t t) const;

 private:
  friend bool ParseReplay(std::vector<uint8_t>, std::span<const std::string_view>, Replay&, std::string&);
  // Decodes the record at Pos(); false with `error` when the bytes are wrong, `cut` when they stop
  // inside the record.
  bool Decode(ReplayRecord& record, std::string& error, bool& cut);

  const Replay* replay_;
  size_t pos_;
  size_t payload_ = 0;  // where the last record's contents start
  std::array<uint8_t, 256> keys_{};
  std::array<HostJoystickReading, kReplayMaxJoystickSlot + 1> readings_{};
  size_t readingSlot_ = 0;
  uint64_t frames_ = 0;
};

// Writes a replay as the session goes. Records go through the stream's own buffer, which reaches
// the file at least every kReplayFlushIntervalMs of frames: nothing is allocated per frame. A write
// that fails closes the file and stops the recording; Failed() and Error() say so.
class ReplayWriter {
 public:
  ReplayWriter() = default;
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  // Creates the file (or replaces a regular file) and writes the header; false with `error` naming
  // the file when it cannot, or when the path is no regular file: a FIFO is refused, never waited on.
  bool Open(const std::string& path, std::span<const std::string_view> tableNames, std::string& error);
  // Flushes and closes; a failure on the way counts as a write failure.
  void Close();
  bool Failed() const { return !error_.empty(); }
  // The file and why its writing stopped.
  const std::string& Error() const { return error_; }

  void Keyboard(const uint8_t state[256]);
  void JoysticksAttached(const std::vector<HostJoystick>& joysticks);
  void JoystickRead(int slot, bool connected, const HostJoystickReading& reading);
  void JoystickConnected(int slot, bool connected);
  void EventCreated(int32_t id);
  void Refusal(int32_t number);
  // A window event the pump handed the game; `id` for a joystick notification.
  void PumpedEvent(WindowEvent event, int32_t id = 0);
  void AudioDevice(bool opened, const std::string& reason);
  void Frame();
  void Checkpoint(std::span<const uint64_t> checksums);
  void End(int status);

 private:
  void Byte(uint8_t b);
  void Varint(uint64_t v);
  void Svarint(int64_t v);
  void String(std::string_view s);
  void Flush();
  void Fail();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  std::chrono::steady_clock::time_point lastFlush_{};
  std::array<uint8_t, 256> keys_{};
  std::vector<HostJoystickReading> lastReadings_;  // by slot; grows only when a joystick is read first
};

}  // namespace zepa
