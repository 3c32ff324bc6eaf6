// Reading and writing replay files.
#include "app/replay_format.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/file_guard.h"

namespace zepa {

namespace {

// A cursor over the bytes that fails once and remembers where.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The error text doubles as the state: once it is set, Byte returns 0 without moving, so callers
  // may read several values and test once afterwards.
  bool Ok() const { return error_.empty(); }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  size_t Pos() const { return pos_; }
  // Cannot wrap below zero, because Byte and String never move `pos_` past the end.
  size_t Remaining() const { return bytes_.size() - pos_; }
  const std::string& Error() const { return error_; }

  void Fail(const std::string& what) {
    // Only the first failure is kept, as later ones just follow from it. The position is the
    // cursor's at that moment, so a number out of range is reported at the byte after it.
    if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
  }

  uint8_t Byte() {
    if (!Ok()) return 0;
    if (AtEnd()) {
      Fail("truncated");
      return 0;
    }
    return bytes_[pos_++];
  }

  // Seven bits per byte, lowest group first, with the top bit set while more follow. The bytes
  // 0xAC 0x02 give 0x2C + (2 << 7) = 300. Ten bytes is the longest form accepted.
  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = Byte();
      if (!Ok()) return 0;
      value |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
    Fail("number too long");
    return 0;
  }

  // A varint that must fit `limit`.
  uint64_t Count(uint64_t limit, const char* what) {
    const uint64_t v = Varint();
    if (Ok() && v > limit) Fail(std::string(what) + " out of range");
    // Zero after a failure keeps callers' loops and sizes empty even before they test Ok.
    return Ok() ? v : 0;
  }

  int32_t Svarint32() {
    const uint64_t raw = Varint();
    // Undoes the zigzag form, where the lowest bit carries the sign: raw 5 becomes 2 ^ -1 = -3,
    // and raw 6 becomes 3.
    const int64_t v = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
    if (Ok() && (v < INT32_MIN || v > INT32_MAX)) Fail("number out of range");
    return Ok() ? static_cast<int32_t>(v) : 0;
  }

  std::string String() {
    const uint64_t n = Count(kReplayMaxString, "text length");
    if (!Ok()) return {};
    // Checked before the string is built, since the constructor reads `n` bytes straight from the
    // buffer.
    if (n > Remaining()) {
      Fail("truncated");
      return {};
    }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }

  uint64_t U64() {
    uint64_t v = 0;
    // Lowest byte first, matching the order in which Checkpoint writes a checksum.
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
    return v;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  std::string error_;
};

bool ParseHeader(Reader& in, Replay& replay, std::string& error) {
  for (const char c : kReplayMagic) {
    // A file that ends inside the magic gets this same message instead of "truncated".
    if (in.Byte() != static_cast<uint8_t>(c) || !in.Ok()) {
      error = "not a Zepa replay";
      return false;
    }
  }
  const uint16_t version = static_cast<uint16_t>(in.Byte() | (in.Byte() << 8));
  if (in.Ok() && version != kReplayFormatVersion) {
    error =
        "replay format " + std::to_string(version) + ", this game reads format " + std::to_string(kReplayFormatVersion);
    return false;
  }
  replay.gameVersion = in.String();
  // The game version must match exactly, even when the format version does.
  if (in.Ok() && replay.gameVersion != ZEPA_VERSION) {
    error = "recorded by Zepa " + replay.gameVersion + ", this is Zepa " ZEPA_VERSION;
    return false;
  }
  replay.checkpointInterval = static_cast<uint16_t>(in.Byte() | (in.Byte() << 8));
  // ParseReplay divides by the interval when it places checkpoints, so zero has to stop here.
  if (in.Ok() && replay.checkpointInterval == 0) in.Fail("checkpoint interval 0");
  const uint8_t tables = in.Byte();
  // The number of names also sets how many checksums each checkpoint holds, as those records carry
  // no count of their own.
  for (uint8_t t = 0; t < tables && in.Ok(); ++t) replay.tableNames.push_back(in.String());
  if (!in.Ok()) {
    error = "damaged header: " + in.Error();
    return false;
  }
  return true;
}

void ParseJoysticks(Reader& in, Replay& replay, ReplayRecord& record) {
  // Every joystick takes at least five bytes, which bounds the count by the file.
  const uint64_t n = in.Count(in.Remaining() / 5, "joystick count");
  // Records own no data: `first` and `count` mark a range in a vector of the replay, here
  // `joysticks`. `first` must be taken before anything is appended.
  record.first = static_cast<uint32_t>(replay.joysticks.size());
  record.count = static_cast<uint32_t>(n);
  for (uint64_t i = 0; i < n && in.Ok(); ++i) {
    HostJoystick joystick;
    joystick.slot = static_cast<int>(in.Count(kReplayMaxJoystickSlot, "joystick slot"));
    in.String();  // a name the format keeps a place for; nothing reads it
    joystick.productName = in.String();
    const uint64_t axes = in.Count(kJoystickAxisSlots, "axis count");
    for (uint64_t a = 0; a < axes && in.Ok(); ++a) {
      // Slots are indices, hence the limit is one less than for the count above.
      joystick.axisSlots.push_back(static_cast<int>(in.Count(kJoystickAxisSlots - 1, "axis slot")));
    }
    joystick.dpadMovesStick = in.Byte() != 0;
    replay.joysticks.push_back(std::move(joystick));
  }
}

// Rebuilds a full reading from a record that may say only "same as before". `lastReadings` holds
// the latest reading per slot and has to develop exactly as the writer's `lastReadings_` does.
void ParseJoystickRead(Reader& in, Replay& replay, ReplayRecord& record,
                       std::vector<HostJoystickReading>& lastReadings) {
  const auto slot = static_cast<size_t>(in.Count(kReplayMaxJoystickSlot, "joystick slot"));
  record.value = static_cast<int32_t>(slot);
  record.extra = in.Byte() != 0 ? 1 : 0;
  if (!in.Ok()) return;
  if (lastReadings.size() <= slot) lastReadings.resize(slot + 1);
  HostJoystickReading& reading = lastReadings[slot];
  // The second byte exists only for a connected joystick, and the short circuit keeps it from
  // being read otherwise. It tells whether new values follow.
  if (record.extra != 0 && in.Byte() != 0) {
    for (int32_t& axis : reading.axes) axis = in.Svarint32();
    for (int32_t& pov : reading.povs) pov = in.Svarint32();
    for (uint8_t& button : reading.buttons) button = in.Byte();
  }
  record.first = static_cast<uint32_t>(replay.readings.size());
  record.count = 1;
  // Stores a whole copy even when nothing changed, so a record can be used without looking back. A
  // disconnected joystick gets the slot's last known reading.
  replay.readings.push_back(reading);
}

}  // namespace

// Clears `replay` first, then reads the header and records up to the end of the bytes. A failure
// leaves the part read so far in `replay`. An end record is not required, so a recording that
// stops between two records still loads.
bool ParseReplay(std::span<const uint8_t> bytes, Replay& replay, std::string& error) {
  replay = Replay{};
  if (bytes.empty()) {
    error = "empty file";
    return false;
  }
  if (bytes.size() > kReplayMaxBytes) {
    error = "larger than " + std::to_string(kReplayMaxBytes >> 20) + " MB";
    return false;
  }
  Reader in(bytes);
  if (!ParseHeader(in, replay, error)) return false;
  std::vector<HostJoystickReading> lastReadings;
  bool ended = false;
  while (!in.AtEnd() && in.Ok()) {
    if (ended) {
      in.Fail("records after the end of the session");
      break;
    }
    // Taken before the tag is read, so an unknown record is reported at its own first byte.
    const size_t at = in.Pos();
    ReplayRecord record;
    record.tag = static_cast<ReplayTag>(in.Byte());
    switch (record.tag) {
      case ReplayTag::kKeyboard: {
        // One entry per key at most, as there are 256 keys.
        const uint64_t n = in.Count(256, "key count");
        record.first = static_cast<uint32_t>(replay.keyChanges.size());
        record.count = static_cast<uint32_t>(n);
        for (uint64_t i = 0; i < n && in.Ok(); ++i) {
          // Read into locals to fix the order of the two bytes: key first, then its state.
          const uint8_t key = in.Byte();
          const uint8_t state = in.Byte();
          replay.keyChanges.push_back({key, state});
        }
        break;
      }
      case ReplayTag::kJoysticksAttached:
        ParseJoysticks(in, replay, record);
        break;
      case ReplayTag::kJoystickRead:
        ParseJoystickRead(in, replay, record, lastReadings);
        break;
      case ReplayTag::kJoystickConnected:
        record.value = static_cast<int32_t>(in.Count(kReplayMaxJoystickSlot, "joystick slot"));
        record.extra = in.Byte() != 0 ? 1 : 0;
        break;
      case ReplayTag::kEventCreated:
      case ReplayTag::kRefusal:
      case ReplayTag::kEnd:
        record.value = in.Svarint32();
        // The loop goes round once more if bytes remain, and then refuses them.
        ended = record.tag == ReplayTag::kEnd;
        break;
      case ReplayTag::kWindowEvent:
        record.value = in.Byte();
        if (record.value > static_cast<int32_t>(WindowEventKind::kJoystickAttached)) in.Fail("unknown window event");
        // The id is present for this kind alone; reading it for another would swallow the start of
        // the next record.
        if (record.value == static_cast<int32_t>(WindowEventKind::kJoystick)) record.extra = in.Svarint32();
        break;
      case ReplayTag::kAudioDevice:
        record.value = in.Byte() != 0 ? 1 : 0;
        record.first = static_cast<uint32_t>(replay.reasons.size());
        replay.reasons.push_back(in.String());
        break;
      case ReplayTag::kFrame:
        ++replay.frames;
        break;
      case ReplayTag::kCheckpoint:
        // Zero frames needs its own test, since 0 divides evenly by any interval. With an interval
        // of 100, a checkpoint fits after frames 100 and 200 but not after 150.
        if (replay.frames == 0 || replay.frames % replay.checkpointInterval != 0) {
          in.Fail("checkpoint out of place");
          break;
        }
        record.first = static_cast<uint32_t>(replay.checksums.size());
        record.count = static_cast<uint32_t>(replay.tableNames.size());
        for (size_t t = 0; t < replay.tableNames.size() && in.Ok(); ++t) replay.checksums.push_back(in.U64());
        break;
      default:
        // Records carry no length, so an unknown one cannot be skipped.
        error = "damaged: unknown record at byte " + std::to_string(at);
        return false;
    }
    // A record that failed halfway is left out.
    if (in.Ok()) replay.records.push_back(record);
  }
  if (!in.Ok()) {
    error = "damaged: " + in.Error();
    return false;
  }
  return true;
}

bool LoadReplay(const std::string& path, Replay& replay, std::string& error) {
  // Never blocks: a FIFO or device named like a replay is refused, not waited on.
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadRegularFile(path, kReplayMaxBytes, bytes, reason)) {
    error = path + ": " + reason;
    return false;
  }
  // ParseReplay knows nothing of the file, so the path is put in front of its message here.
  if (!ParseReplay(bytes, replay, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

ReplayWriter::~ReplayWriter() { Close(); }

// Starts a new recording, closing one still open, and writes the header in the order ParseHeader
// reads it. When the file cannot be opened, `file_` stays null and later record calls write
// nothing.
bool ReplayWriter::Open(const std::string& path, std::span<const std::string_view> tableNames, std::string& error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::fwrite(kReplayMagic, 1, sizeof kReplayMagic, file_);
  Byte(static_cast<uint8_t>(kReplayFormatVersion & 0xFF));
  Byte(static_cast<uint8_t>(kReplayFormatVersion >> 8));
  String(ZEPA_VERSION);
  Byte(static_cast<uint8_t>(kCheckpointIntervalFrames & 0xFF));
  Byte(static_cast<uint8_t>(kCheckpointIntervalFrames >> 8));
  // The count is a single byte, so there may be at most 255 names.
  Byte(static_cast<uint8_t>(tableNames.size()));
  for (const std::string_view name : tableNames) String(name);
  // Keyboard and joystick records are differences, so both memories must start empty for each
  // file, as the parser's do.
  keys_.fill(0);
  lastReadings_.clear();
  return true;
}

void ReplayWriter::Close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  // Makes a second Close harmless, such as the destructor's after an explicit one.
  file_ = nullptr;
}

void ReplayWriter::Byte(uint8_t b) {
  if (file_ != nullptr) std::fputc(b, file_);
}

void ReplayWriter::Varint(uint64_t v) {
  while (v >= 0x80) {
    // The cast keeps the low eight bits and the top one is forced on to say that more follow: 300
    // is written as 0xAC, then 0x02.
    Byte(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  Byte(static_cast<uint8_t>(v));
}

// Zigzag form, which keeps small negative numbers short: -1 becomes 1, 1 becomes 2 and -3 becomes
// 5. The right shift by 63 gives all ones for a negative number and zero otherwise.
void ReplayWriter::Svarint(int64_t v) { Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }

void ReplayWriter::String(std::string_view s) {
  // Longer text is cut to the limit, because the reader refuses a length above it.
  const std::string_view cut = s.substr(0, kReplayMaxString);
  Varint(cut.size());
  for (const char c : cut) Byte(static_cast<uint8_t>(c));
}

void ReplayWriter::Keyboard(const uint8_t state[256]) {
  int changed = 0;
  // The count goes before the pairs, so the changes are counted in a pass of their own. With no
  // change the record is still written, with a count of 0.
  for (int k = 0; k < 256; ++k) changed += state[k] != keys_[static_cast<size_t>(k)] ? 1 : 0;
  Byte(static_cast<uint8_t>(ReplayTag::kKeyboard));
  Varint(static_cast<uint64_t>(changed));
  for (int k = 0; k < 256; ++k) {
    if (state[k] == keys_[static_cast<size_t>(k)]) continue;
    Byte(static_cast<uint8_t>(k));
    Byte(state[k]);
    // Updated along with the output, so the next call compares with what the file already says.
    keys_[static_cast<size_t>(k)] = state[k];
  }
}

void ReplayWriter::JoysticksAttached(const std::vector<HostJoystick>& joysticks) {
  Byte(static_cast<uint8_t>(ReplayTag::kJoysticksAttached));
  Varint(joysticks.size());
  for (const HostJoystick& joystick : joysticks) {
    Varint(static_cast<uint64_t>(joystick.slot));
    // Fills the place of the name that ParseJoysticks reads and drops.
    String("");
    String(joystick.productName);
    Varint(joystick.axisSlots.size());
    for (const int axis : joystick.axisSlots) Varint(static_cast<uint64_t>(axis));
    Byte(joystick.dpadMovesStick ? 1 : 0);
  }
}

// `slot` must not be negative, as it becomes an index and an unsigned number. A reading equal to
// the slot's last one costs a single flag byte in place of all the values.
void ReplayWriter::JoystickRead(int slot, bool connected, const HostJoystickReading& reading) {
  Byte(static_cast<uint8_t>(ReplayTag::kJoystickRead));
  Varint(static_cast<uint64_t>(slot));
  Byte(connected ? 1 : 0);
  // Leaves the remembered reading alone, just as the parser does for a disconnected joystick.
  if (!connected) return;
  const auto index = static_cast<size_t>(slot);
  if (lastReadings_.size() <= index) lastReadings_.resize(index + 1);
  const bool changed = !(lastReadings_[index] == reading);
  Byte(changed ? 1 : 0);
  if (!changed) return;
  for (const int32_t axis : reading.axes) Svarint(axis);
  for (const int32_t pov : reading.povs) Svarint(pov);
  for (const uint8_t button : reading.buttons) Byte(button);
  lastReadings_[index] = reading;
}

void ReplayWriter::JoystickConnected(int slot, bool connected) {
  Byte(static_cast<uint8_t>(ReplayTag::kJoystickConnected));
  Varint(static_cast<uint64_t>(slot));
  Byte(connected ? 1 : 0);
}

void ReplayWriter::EventCreated(int32_t id) {
  Byte(static_cast<uint8_t>(ReplayTag::kEventCreated));
  Svarint(id);
}

void ReplayWriter::Refusal(int32_t number) {
  Byte(static_cast<uint8_t>(ReplayTag::kRefusal));
  Svarint(number);
}

void ReplayWriter::WindowEvent(WindowEventKind kind, int32_t id) {
  Byte(static_cast<uint8_t>(ReplayTag::kWindowEvent));
  Byte(static_cast<uint8_t>(kind));
  // The parser expects an id after this kind only, so both sides must agree on the condition.
  if (kind == WindowEventKind::kJoystick) Svarint(id);
}

void ReplayWriter::AudioDevice(bool opened, const std::string& reason) {
  Byte(static_cast<uint8_t>(ReplayTag::kAudioDevice));
  Byte(opened ? 1 : 0);
  // The text is written even when the device opened, then empty, because the parser reads one in
  // either case.
  String(opened ? std::string_view() : std::string_view(reason));
}

void ReplayWriter::Frame() { Byte(static_cast<uint8_t>(ReplayTag::kFrame)); }

// Writes no count: `checksums` must have as many entries as the names given to Open, in the same
// order. The parser accepts the record only after a whole number of checkpoint intervals.
void ReplayWriter::Checkpoint(std::span<const uint64_t> checksums) {
  Byte(static_cast<uint8_t>(ReplayTag::kCheckpoint));
  for (const uint64_t sum : checksums) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(sum >> (8 * i)));
  }
}

// Has to be the last record, since the parser refuses anything after it. The flush hands the
// session to the system at once, without waiting for Close.
void ReplayWriter::End(int status) {
  Byte(static_cast<uint8_t>(ReplayTag::kEnd));
  Svarint(status);
  if (file_ != nullptr) std::fflush(file_);
}

}  // namespace zepa
