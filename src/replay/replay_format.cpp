// Reading and writing replay files.
#include "replay/replay_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/file_guard.h"

namespace zepa {

namespace {

// The window events by the numbers the file gives them.
constexpr WindowEvent kWindowEventCodes[] = {WindowEvent::kClick, WindowEvent::kClose, WindowEvent::kJoystick,
                                             WindowEvent::kJoystickAttached};

// A cursor over the bytes that fails once and remembers where, and whether it ran out of bytes.
class Reader {
 public:
  // Keeps a view of the bytes, not a copy: they must outlive the reader.
  Reader(std::span<const uint8_t> bytes, size_t pos) : bytes_(bytes), pos_(pos) {}

  bool Ok() const { return error_.empty(); }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  bool Truncated() const { return truncated_; }
  size_t Pos() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }
  const std::string& Error() const { return error_; }

  // The first failure stands; later ones only follow from it.
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
  }

  // After a failure every read gives 0 and moves nothing, so callers can read several fields and
  // check Ok() once.
  uint8_t Byte() {
    if (!Ok()) return 0;
    if (AtEnd()) {
      Truncate();
      return 0;
    }
    return bytes_[pos_++];
  }

  // Seven bits per byte, lowest group first, with the high bit set on all but the last byte: 0xAC
  // 0x02 is 0x2C + (2 << 7) = 300. The tenth byte must end the number.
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
    return Ok() ? v : 0;
  }

  // Undoes the writer's zigzag, where the lowest bit carries the sign: raw 4 is 2, raw 3 is 1 ^ -1
  // = -2.
  int32_t Svarint32() {
    const uint64_t raw = Varint();
    const int64_t v = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
    if (Ok() && (v < INT32_MIN || v > INT32_MAX)) Fail("number out of range");
    return Ok() ? static_cast<int32_t>(v) : 0;
  }

  // A string's bytes, left where they are.
  std::string_view StringView() {
    // The length is checked against the bytes left before the view is made, so the view stays
    // inside the buffer. It is valid only as long as that buffer.
    const uint64_t n = Count(kReplayMaxString, "text length");
    if (!Ok()) return {};
    if (n > Remaining()) {
      Truncate();
      return {};
    }
    const std::string_view s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }

  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
    return v;
  }

 private:
  // Reached only while no error is set, so truncated_ always describes the error that was kept.
  void Truncate() {
    Fail("truncated");
    truncated_ = true;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_;
  std::string error_;
  bool truncated_ = false;
};

// Reads the fields in the order ReplayWriter::Open writes them. A wrong magic, format or game
// version gets its own message; a failed read falls through to the check at the end.
bool ParseHeader(Reader& in, Replay& replay, std::string& error) {
  for (const char c : kReplayMagic) {
    if (in.Byte() != static_cast<uint8_t>(c) || !in.Ok()) {
      error = "not a Zepa replay";
      return false;
    }
  }
  const uint8_t versionLow = in.Byte();
  const uint8_t versionHigh = in.Byte();
  const auto version = static_cast<uint16_t>(versionLow | (versionHigh << 8));
  // Without Ok() a file that stops here would be reported as having another format, since missing
  // bytes read as 0.
  if (in.Ok() && version != kReplayFormatVersion) {
    error =
        "replay format " + std::to_string(version) + ", this game reads format " + std::to_string(kReplayFormatVersion);
    return false;
  }
  replay.gameVersion = std::string(in.StringView());
  if (in.Ok() && replay.gameVersion != ZEPA_VERSION) {
    error = "recorded by Zepa " + ShownText(replay.gameVersion) + ", this is Zepa " ZEPA_VERSION;
    return false;
  }
  const uint8_t intervalLow = in.Byte();
  const uint8_t intervalHigh = in.Byte();
  replay.checkpointInterval = static_cast<uint16_t>(intervalLow | (intervalHigh << 8));
  // Decode takes the frame count modulo this interval, so 0 must not get past the header.
  if (in.Ok() && replay.checkpointInterval == 0) in.Fail("checkpoint interval 0");
  const uint8_t tables = in.Byte();
  for (uint8_t t = 0; t < tables && in.Ok(); ++t) replay.tableNames.emplace_back(in.StringView());
  if (!in.Ok()) {
    error = "damaged header: " + in.Error();
    return false;
  }
  return true;
}

// Every table the game checks, each once, and no other: a checkpoint whose tables cannot all be
// compared would pass what it never checked.
bool MatchTables(std::span<const std::string_view> tables, Replay& replay, std::string& error) {
  std::vector<bool> seen(tables.size(), false);
  for (const std::string& name : replay.tableNames) {
    size_t slot = 0;
    while (slot < tables.size() && tables[slot] != name) ++slot;
    if (slot == tables.size()) {
      error = "unknown table " + ShownText(name);
      return false;
    }
    if (seen[slot]) {
      error = "the table " + ShownText(name) + " twice";
      return false;
    }
    seen[slot] = true;
    // The file may list the tables in another order than the game: with A, B in the game and B, A
    // in the file, tableSlots becomes 1, 0. Entry t belongs to the t-th checksum of each
    // checkpoint.
    replay.tableSlots.push_back(static_cast<uint8_t>(slot));
  }
  for (size_t slot = 0; slot < tables.size(); ++slot) {
    if (!seen[slot]) {
      error = "no table " + ShownText(tables[slot]);
      return false;
    }
  }
  return true;
}

// Reads an 'A' record's list into `out`, or only checks it when `out` is null.
void ReadJoysticks(Reader& in, std::vector<HostJoystick>* out) {
  // ParseReplay runs this with a null `out` to check the record, and Joysticks() runs it again to
  // build the list. Both must step over exactly the same bytes.
  const uint64_t n = in.Count(kReplayMaxJoysticks, "joystick count");
  for (uint64_t i = 0; i < n && in.Ok(); ++i) {
    HostJoystick joystick;
    joystick.slot = static_cast<int>(in.Count(kReplayMaxJoystickSlot, "joystick slot"));
    in.StringView();  // a name the format keeps a place for; nothing reads it
    const std::string_view product = in.StringView();
    const uint64_t axes = in.Count(kJoystickAxisSlots, "axis count");
    for (uint64_t a = 0; a < axes && in.Ok(); ++a) {
      const auto axis = static_cast<int>(in.Count(kJoystickAxisSlots - 1, "axis slot"));
      if (out != nullptr) joystick.axisSlots.push_back(axis);
    }
    joystick.dpadMovesStick = in.Byte() != 0;
    // An entry is added only when it was read whole.
    if (out != nullptr && in.Ok()) {
      joystick.productName = std::string(product);
      out->push_back(std::move(joystick));
    }
  }
}

}  // namespace

// Holds a pointer to the replay, which must outlive the cursor and stay where it is.
ReplayCursor::ReplayCursor(const Replay& replay) : replay_(&replay), pos_(replay.recordsBegin) {}

bool ReplayCursor::Next(ReplayRecord& record) {
  if (AtEnd()) return false;
  std::string error;
  bool cut = false;
  if (!Decode(record, error, cut)) {
    Finish();  // a checked replay never gets here
    return false;
  }
  return true;
}

// Reads one record and applies it to the cursor's keys, readings and frame count. pos_ moves only
// after a whole record, so on failure it still points at the record's tag. `cut` tells running out
// of bytes from damage. The caller checks AtEnd() first.
bool ReplayCursor::Decode(ReplayRecord& record, std::string& error, bool& cut) {
  // Bounded by recordsEnd, so that a record ParseReplay found cut off is not read in playback.
  const std::span<const uint8_t> bytes(replay_->bytes.data(), replay_->recordsEnd);
  Reader in(bytes, pos_);
  record = ReplayRecord{};
  record.tag = static_cast<ReplayTag>(in.Byte());
  // Joysticks(), Reason() and Checksum() read again from here, so each is meaningful only until
  // the next Decode and only after a record of its own kind.
  payload_ = in.Pos();
  switch (record.tag) {
    case ReplayTag::kKeyboard: {
      // Only the changed keys are listed; the others keep their state from earlier records.
      const uint64_t n = in.Count(256, "key count");
      for (uint64_t i = 0; i < n && in.Ok(); ++i) {
        const uint8_t key = in.Byte();
        const uint8_t state = in.Byte();
        if (in.Ok()) keys_[key] = state;
      }
      break;
    }
    case ReplayTag::kJoysticksAttached:
      ReadJoysticks(in, nullptr);
      break;
    case ReplayTag::kJoystickRead: {
      readingSlot_ = static_cast<size_t>(in.Count(kReplayMaxJoystickSlot, "joystick slot"));
      record.value = static_cast<int32_t>(readingSlot_);
      record.extra = in.Byte() != 0 ? 1 : 0;
      // The second flag is there only for a connected joystick. When it is 0 the reading has not
      // changed, and readings_ keeps the last one.
      if (record.extra != 0 && in.Byte() != 0) {
        // Read into a local first, so that a record cut short leaves the stored reading whole.
        HostJoystickReading reading;
        for (int32_t& axis : reading.axes) axis = in.Svarint32();
        for (int32_t& pov : reading.povs) pov = in.Svarint32();
        for (uint8_t& button : reading.buttons) button = in.Byte();
        if (in.Ok()) readings_[readingSlot_] = reading;
      }
      break;
    }
    case ReplayTag::kJoystickConnected:
      record.value = static_cast<int32_t>(in.Count(kReplayMaxJoystickSlot, "joystick slot"));
      record.extra = in.Byte() != 0 ? 1 : 0;
      break;
    case ReplayTag::kEventCreated:
    case ReplayTag::kRefusal:
    case ReplayTag::kEnd:
      record.value = in.Svarint32();
      break;
    case ReplayTag::kWindowEvent: {
      const uint8_t code = in.Byte();
      if (code >= std::size(kWindowEventCodes)) {
        in.Fail("unknown window event");
        break;
      }
      record.value = static_cast<int32_t>(kWindowEventCodes[code]);
      // Only a joystick event carries an id; PumpedEvent writes one under the same condition.
      if (kWindowEventCodes[code] == WindowEvent::kJoystick) record.extra = in.Svarint32();
      break;
    }
    case ReplayTag::kAudioDevice:
      record.value = in.Byte() != 0 ? 1 : 0;
      // Stepped over here; Reason() fetches the text when it is wanted.
      in.StringView();
      break;
    case ReplayTag::kFrame:
      ++frames_;
      break;
    case ReplayTag::kCheckpoint:
      // With an interval of 60, a checkpoint may stand only after frame 60, 120 and so on. Frame 0
      // is ruled out separately, because 0 % 60 is 0 too.
      if (frames_ == 0 || frames_ % replay_->checkpointInterval != 0) {
        in.Fail("checkpoint out of place");
        break;
      }
      // Steps over one 8-byte sum per table, which proves that Checksum() can read them later.
      for (size_t t = 0; t < replay_->tableNames.size() && in.Ok(); ++t) in.U64();
      break;
    default:
      // `cut` stays false: an unknown tag counts as damage, not as a file that stopped early.
      error = "unknown record at byte " + std::to_string(pos_);
      return false;
  }
  if (!in.Ok()) {
    cut = in.Truncated();
    error = in.Error();
    return false;
  }
  pos_ = in.Pos();
  return true;
}

// Decode has already checked these bytes, so the reader's errors are not looked at.
std::vector<HostJoystick> ReplayCursor::Joysticks() const {
  Reader in(replay_->bytes, payload_);
  std::vector<HostJoystick> joysticks;
  ReadJoysticks(in, &joysticks);
  return joysticks;
}

std::string ReplayCursor::Reason() const {
  Reader in(replay_->bytes, payload_);
  // The flag that says whether the device opened comes before the text.
  in.Byte();
  return std::string(in.StringView());
}

// `t` counts in the file's table order, not the game's: sum 2 starts 16 bytes into the payload.
uint64_t ReplayCursor::Checksum(size_t t) const {
  Reader in(replay_->bytes, payload_ + 8 * t);
  return in.U64();
}

// Decodes the whole file once, so that damage is found before playback starts. A file that merely
// stops inside a record is still accepted, up to that record.
bool ParseReplay(std::vector<uint8_t> bytes, std::span<const std::string_view> tables, Replay& replay,
                 std::string& error) {
  replay = Replay{};
  if (bytes.empty()) {
    error = "empty file";
    return false;
  }
  if (bytes.size() > kReplayMaxBytes) {
    error = "larger than " + std::to_string(kReplayMaxBytes >> 20) + " MB";
    return false;
  }
  // Moved in before parsing, because the header reader and the cursor look into replay.bytes
  // itself.
  replay.bytes = std::move(bytes);
  Reader header(replay.bytes, 0);
  if (!ParseHeader(header, replay, error) || !MatchTables(tables, replay, error)) return false;
  replay.recordsBegin = header.Pos();
  // Provisional: the cursor needs an end to read up to, and the loop moves it back if the last
  // record is cut.
  replay.recordsEnd = replay.bytes.size();
  ReplayCursor cursor(replay);
  ReplayRecord record;
  while (!cursor.AtEnd()) {
    if (replay.ended) {
      error = "damaged: records after the end of the session at byte " + std::to_string(cursor.Pos());
      return false;
    }
    std::string why;
    bool cut = false;
    const size_t at = cursor.Pos();
    if (!cursor.Decode(record, why, cut)) {
      if (!cut) {
        error = "damaged: " + why;
        return false;
      }
      // If a record starts at byte 500 and the file ends at 503, playback stops at 500. The frames
      // and records before it still count.
      replay.recordsEnd = at;
      replay.cut = true;
      break;
    }
    ++replay.records;
    // Stays false when the file ends, cut or not, without an end record.
    replay.ended = record.tag == ReplayTag::kEnd;
  }
  replay.frames = cursor.frames_;
  return true;
}

bool LoadReplay(const std::string& path, std::span<const std::string_view> tables, Replay& replay, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadRegularFile(path, kReplayMaxBytes, bytes, reason)) {
    error = path + ": " + reason;
    return false;
  }
  if (!ParseReplay(std::move(bytes), tables, replay, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

ReplayWriter::~ReplayWriter() { Close(); }

bool ReplayWriter::Open(const std::string& path, std::span<const std::string_view> tableNames, std::string& error) {
  // Closing a previous file may set error_, so it is cleared only afterwards.
  Close();
  error_.clear();
  // Opened without truncating and without blocking, so that a FIFO or a device is only looked at;
  // only a regular file is emptied and written.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Opening a FIFO for writing without blocking gives ENXIO when nobody has it open for reading.
    error = path + ": " + (errno == ENXIO ? std::string("not a regular file (a FIFO)") : std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
    error = path + ": " + (S_ISREG(info.st_mode) ? std::strerror(errno) : "not a regular file");
    ::close(fd);
    return false;
  }
  // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must it
  // be closed by hand.
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  path_ = path;
  lastFlush_ = std::chrono::steady_clock::now();
  // The layout ParseHeader expects, with two-byte numbers low byte first. A change here needs the
  // same change there and another kReplayFormatVersion, or older files would be misread.
  for (const char c : kReplayMagic) Byte(static_cast<uint8_t>(c));
  Byte(static_cast<uint8_t>(kReplayFormatVersion & 0xFF));
  Byte(static_cast<uint8_t>(kReplayFormatVersion >> 8));
  String(ZEPA_VERSION);
  Byte(static_cast<uint8_t>(kCheckpointIntervalFrames & 0xFF));
  Byte(static_cast<uint8_t>(kCheckpointIntervalFrames >> 8));
  Byte(static_cast<uint8_t>(tableNames.size()));
  for (const std::string_view name : tableNames) String(name);
  // Pushes the header out of the buffer now, so that a failed write is reported by Open and not
  // later in the session.
  Flush();
  // Keyboard and joystick records hold differences, so each file has to start from a known state:
  // all keys 0 and no readings.
  keys_.fill(0);
  lastReadings_.clear();
  if (Failed()) {
    error = error_;
    return false;
  }
  return true;
}

// file_ is cleared first, so a second Close does nothing. fclose writes what is still buffered and
// can fail; that is reported unless an earlier error stands.
void ReplayWriter::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0 && error_.empty()) error_ = path_ + ": " + std::strerror(errno);
}

// Needs an open file. The reason is taken from errno before fclose can change it. With file_ null,
// later writes do nothing, so a failed recording does not stop the session; the error waits in
// error_.
void ReplayWriter::Fail() {
  if (error_.empty()) error_ = path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
  std::fclose(file_);
  file_ = nullptr;
}

void ReplayWriter::Flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) Fail();
  lastFlush_ = std::chrono::steady_clock::now();
}

// All record data passes through here, so this one test makes the other methods harmless once the
// file is closed or has failed.
void ReplayWriter::Byte(uint8_t b) {
  if (file_ != nullptr && std::fputc(b, file_) == EOF) Fail();
}

// Reader::Varint's counterpart: 300 goes out as 0xAC 0x02, and 0 as a single zero byte.
void ReplayWriter::Varint(uint64_t v) {
  while (v >= 0x80) {
    Byte(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  Byte(static_cast<uint8_t>(v));
}

// Zigzag keeps small negative numbers short: 2 becomes 4 and -2 becomes 3, one byte each, where a
// plain -2 would take ten.
void ReplayWriter::Svarint(int64_t v) { Varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }

void ReplayWriter::String(std::string_view s) {
  // Reader refuses a text longer than this, so a longer one is shortened here rather than making
  // the file unreadable.
  const std::string_view cut = s.substr(0, kReplayMaxString);
  Varint(cut.size());
  for (const char c : cut) Byte(static_cast<uint8_t>(c));
}

void ReplayWriter::Keyboard(const uint8_t state[256]) {
  int changed = 0;
  // Counted in a pass of its own, because the count stands before the entries. With no change the
  // record is still written, with count 0.
  for (int k = 0; k < 256; ++k) changed += state[k] != keys_[static_cast<size_t>(k)] ? 1 : 0;
  Byte(static_cast<uint8_t>(ReplayTag::kKeyboard));
  Varint(static_cast<uint64_t>(changed));
  for (int k = 0; k < 256; ++k) {
    if (state[k] == keys_[static_cast<size_t>(k)]) continue;
    Byte(static_cast<uint8_t>(k));
    Byte(state[k]);
    keys_[static_cast<size_t>(k)] = state[k];
  }
}

void ReplayWriter::JoysticksAttached(const std::vector<HostJoystick>& joysticks) {
  Byte(static_cast<uint8_t>(ReplayTag::kJoysticksAttached));
  Varint(joysticks.size());
  for (const HostJoystick& joystick : joysticks) {
    Varint(static_cast<uint64_t>(joystick.slot));
    // Fills the place of the name that ReadJoysticks steps over; without it the product name would
    // be taken for that one.
    String("");
    String(joystick.productName);
    Varint(joystick.axisSlots.size());
    for (const int axis : joystick.axisSlots) Varint(static_cast<uint64_t>(axis));
    Byte(joystick.dpadMovesStick ? 1 : 0);
  }
}

void ReplayWriter::JoystickRead(int slot, bool connected, const HostJoystickReading& reading) {
  Byte(static_cast<uint8_t>(ReplayTag::kJoystickRead));
  Varint(static_cast<uint64_t>(slot));
  Byte(connected ? 1 : 0);
  // An unplugged joystick leaves its last reading in place, as Decode does, so both sides still
  // compare with the same one when it returns.
  if (!connected) return;
  const auto index = static_cast<size_t>(slot);
  // A slot seen for the first time is compared with a default reading.
  if (lastReadings_.size() <= index) lastReadings_.resize(index + 1);
  const bool changed = !(lastReadings_[index] == reading);
  Byte(changed ? 1 : 0);
  if (!changed) return;
  for (const int32_t axis : reading.axes) Svarint(axis);
  for (const int32_t pov : reading.povs) Svarint(pov);
  // Axes, povs and buttons must keep the order in which Decode reads them.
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

void ReplayWriter::PumpedEvent(WindowEvent event, int32_t id) {
  uint8_t code = 0;
  while (code < std::size(kWindowEventCodes) && kWindowEventCodes[code] != event) ++code;
  // Tested before the tag is written, so an event without a code leaves no trace in the file.
  if (code == std::size(kWindowEventCodes)) return;  // no event
  Byte(static_cast<uint8_t>(ReplayTag::kWindowEvent));
  Byte(code);
  if (event == WindowEvent::kJoystick) Svarint(id);
}

void ReplayWriter::AudioDevice(bool opened, const std::string& reason) {
  Byte(static_cast<uint8_t>(ReplayTag::kAudioDevice));
  Byte(opened ? 1 : 0);
  String(opened ? std::string_view() : std::string_view(reason));
  Flush();
}

void ReplayWriter::Frame() {
  Byte(static_cast<uint8_t>(ReplayTag::kFrame));
  const auto now = std::chrono::steady_clock::now();
  // Flushes by elapsed time, not at every frame, which limits how much of the session waits in the
  // buffer if the process dies.
  if (file_ != nullptr && now - lastFlush_ >= std::chrono::milliseconds(kReplayFlushIntervalMs)) Flush();
}

// Takes one sum per table, in the order of the names given to Open: the record holds no count, and
// Decode reads exactly as many as the header names. It must follow the Frame() that completes an
// interval.
void ReplayWriter::Checkpoint(std::span<const uint64_t> checksums) {
  Byte(static_cast<uint8_t>(ReplayTag::kCheckpoint));
  for (const uint64_t sum : checksums) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(sum >> (8 * i)));
  }
}

// Has to be the last record: ParseReplay rejects a file with anything after it.
void ReplayWriter::End(int status) {
  Byte(static_cast<uint8_t>(ReplayTag::kEnd));
  Svarint(status);
  Flush();
}

}  // namespace zepa
