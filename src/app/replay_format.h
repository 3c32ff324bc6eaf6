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
//     'A' joysticks attached varint n, then n x (varint slot, string (unused), string product name,
//                            varint axis count, axis count x varint axis slot, u8 d-pad steers)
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
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/host_input.h"

namespace zepa {

inline constexpr char kReplayMagic[8] = {'Z', 'E', 'P', 'A', 'R', 'E', 'P', 'L'};
// 2: the match checksum covers the frame locals and the landing mark, the input checksum the
// joysticks' own state.
inline constexpr uint16_t kReplayFormatVersion = 2;
inline constexpr uint16_t kCheckpointIntervalFrames = 60;
// A replay is read whole before it plays; ten minutes of play take well under 1 MB.
inline constexpr size_t kReplayMaxBytes = 64u << 20;
inline constexpr size_t kReplayMaxString = 256;
inline constexpr int kReplayMaxJoystickSlot = 255;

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

enum class WindowEventKind : uint8_t { kClick = 0, kClose = 1, kJoystick = 2, kJoystickAttached = 3 };

// One decoded record. What a record carries lives in the replay's side tables, found through
// `first` and `count`.
struct ReplayRecord {
  ReplayTag tag{};
  int32_t value = 0;  // slot, id, status, refusal, window event kind, audio opened
  int32_t extra = 0;  // joystick read: connected; window event: the notification's id
  uint32_t first = 0;
  uint32_t count = 0;
};

struct KeyChange {
  uint8_t key;
  uint8_t state;
};

struct Replay {
  std::string gameVersion;
  uint16_t checkpointInterval = kCheckpointIntervalFrames;
  std::vector<std::string> tableNames;
  std::vector<ReplayRecord> records;
  std::vector<KeyChange> keyChanges;          // 'K'
  std::vector<HostJoystick> joysticks;        // 'A'
  std::vector<HostJoystickReading> readings;  // 'J': the full reading after the read
  std::vector<uint64_t> checksums;            // 'S'
  std::vector<std::string> reasons;           // 'U'
  uint64_t frames = 0;
};

// Decodes a whole replay; false with `error` saying what is wrong (and at which byte) when the bytes
// are no replay this game can play. Never allocates more than the bytes can describe.
bool ParseReplay(std::span<const uint8_t> bytes, Replay& replay, std::string& error);

// Reads and decodes a replay file; `error` names the file and what is wrong.
bool LoadReplay(const std::string& path, Replay& replay, std::string& error);

// Writes a replay as the session goes. Records go through the stream's own buffer: nothing is
// allocated per frame.
class ReplayWriter {
 public:
  ReplayWriter() = default;
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  // Creates the file and writes the header; false with `error` naming the file when it cannot.
  bool Open(const std::string& path, std::span<const std::string_view> tableNames, std::string& error);
  void Close();

  void Keyboard(const uint8_t state[256]);
  void JoysticksAttached(const std::vector<HostJoystick>& joysticks);
  void JoystickRead(int slot, bool connected, const HostJoystickReading& reading);
  void JoystickConnected(int slot, bool connected);
  void EventCreated(int32_t id);
  void Refusal(int32_t number);
  void WindowEvent(WindowEventKind kind, int32_t id = 0);
  void AudioDevice(bool opened, const std::string& reason);
  void Frame();
  void Checkpoint(std::span<const uint64_t> checksums);
  void End(int status);

 private:
  void Byte(uint8_t b);
  void Varint(uint64_t v);
  void Svarint(int64_t v);
  void String(std::string_view s);

  std::FILE* file_ = nullptr;
  std::array<uint8_t, 256> keys_{};
  std::vector<HostJoystickReading> lastReadings_;  // by slot; grows only when a joystick is read first
};

}  // namespace zepa
