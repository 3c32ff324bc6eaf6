// Replays: the file format refuses what it cannot play, a recorded headless session plays back in
// step, and a replay run against a game that behaves differently stops at the first checkpoint
// that differs, naming the frame and the table.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "gtest/gtest.h"
#include "headless/headless_host.h"
#include "input/keyboard_codes.h"
#include "replay/replay_check.h"
#include "replay/replay_format.h"
#include "replay/replay_host.h"
#include "support/test_support.h"

namespace zepa {
namespace {

// Records of one kind in a replay.
size_t CountRecords(const Replay& replay, ReplayTag tag, int32_t value = -1) {
  ReplayCursor cursor(replay);
  ReplayRecord record;
  size_t n = 0;
  while (cursor.Next(record)) n += record.tag == tag && (value < 0 || record.value == value) ? 1 : 0;
  return n;
}

bool Parse(std::vector<uint8_t> bytes, Replay& replay, std::string& error) {
  return ParseReplay(std::move(bytes), kChecksumTables, replay, error);
}

// A session on the headless host with scripted players (a BATTLE with both firing and thrusting),
// recorded, over small pictures of the test's own.
class RecordedSession : public ::testing::Test {
 protected:
  void Record(uint64_t frames) {
    WritePictures();
    std::string error;
    status_ = RecordScriptedSession(path_, game_, folder_.Path().string(), frames, error);
    ASSERT_NE(status_, -1) << error;
  }

  // The pictures must be on disk before RunGame starts, for the recording and for the playback
  // alike, since both use this folder. A test that builds its own host calls this itself; Record
  // does it for the others.
  void WritePictures() {
    test::WriteFile(folder_.Path() / "chr.bmp", test::MakeBmp24(640, 256, test::SheetColour));
    test::WriteFile(folder_.Path() / "back.bmp", test::MakeBmp24(640, 480, test::BackColour));
  }

  Replay Load() {
    Replay replay;
    std::string error;
    EXPECT_TRUE(LoadReplay(path_, kChecksumTables, replay, error)) << error;
    return replay;
  }

  ProgramGame game_;
  // Must stay declared before `path_`, whose initialiser uses it: members are initialised in the
  // order of their declaration.
  test::TempFolder folder_;
  std::string path_ = (folder_.Path() / "session.zrp").string();
  // -1 stands for a session that never ran or could not be recorded; a normal end gives 0.
  int status_ = -1;
};

TEST_F(RecordedSession, PlaysBackInStepToItsEnd) {
  Record(900);
  EXPECT_EQ(status_, 0);
  const Replay replay = Load();
  EXPECT_EQ(replay.frames, 900u);
  const ReplayCheck check = CheckReplay(replay, game_, folder_.Path().string());
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_TRUE(check.outcome.reachedEnd);
  EXPECT_EQ(check.outcome.frames, 900u);
  EXPECT_EQ(check.outcome.checkpoints, 15u);
  ASSERT_EQ(check.matches.size(), 1u);
  EXPECT_FALSE(check.matches[0].single);
  EXPECT_GT(check.matches[0].hits, 0);
}

// A pad plugged in mid-session arrives as a window event: recorded where it came, replayed there,
// the pad's set-up and reads served from the recording.
TEST_F(RecordedSession, APadPluggedInMidSessionPlaysBackInStep) {
  WritePictures();
  HeadlessHost host(folder_.Path().string());
  host.SetCaptureFrames(false);
  RecordingHost recording(host);
  std::string error;
  ASSERT_TRUE(recording.Open(path_, kChecksumTables, error)) << error;
  host.SetFrameHook([&](uint64_t frame) {
    HeadlessInput& devices = host.Keys();
    if (frame == 20) {
      devices.AddJoystick();
      host.QueueJoystickAttached();
    }
    if (frame > 20) devices.SetButton(0, 1, frame % 30 < 5);
    if (frame > 20) devices.SetAxis(0, 1, frame % 40 < 20 ? kRawAxisMin : 0);
    host.Keys().SetKey(DIK_DOWN, frame == 5);
    host.Keys().SetKey(DIK_SLASH, frame == 40);
    if (frame == 300) host.QueueClick();
  });
  status_ = RunGame(recording, [&](Program& program) { recording.SetChecksumSource(ChecksumsOf(program)); });
  EXPECT_EQ(status_, 0);
  const Replay replay = Load();
  EXPECT_EQ(CountRecords(replay, ReplayTag::kWindowEvent, static_cast<int32_t>(WindowEvent::kJoystickAttached)), 1u);
  const ReplayCheck check = CheckReplay(replay, game_, folder_.Path().string());
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_TRUE(check.outcome.reachedEnd);
  EXPECT_EQ(check.outcome.frames, 300u);
}

TEST_F(RecordedSession, AGameThatDiffersStopsAtTheFirstCheckpointNamingTheTable) {
  Record(600);
  const Replay replay = Load();
  struct Case {
    const char* table;
    std::function<void(Program&)> nudge;
  };
  const Case cases[] = {
      {"match", [](Program& p) { p.match.Effects[30].x += 1e-9; }},
      {"random", [](Program& p) { p.random.Next(); }},
      {"frontEnd", [](Program& p) { p.frontEnd.TitleLift[4] = 1; }},
      {"input", [](Program& p) { p.input.PreviousKeys[0][7] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    HeadlessHost host(folder_.Path().string());
    host.SetCaptureFrames(false);
    ReplayingHost replaying(host, replay, ReplayingHost::Mode::kVerify);
    const int status = RunGame(replaying, [&](Program& program) {
      replaying.SetChecksumSource(ChecksumsOf(program));
      host.SetFrameHook([&](uint64_t frame) {
        if (frame == 130) c.nudge(program);
      });
    });
    EXPECT_EQ(status, ReplayingHost::kDesyncStatus);
    EXPECT_EQ(replaying.Result().desync, std::string("frame 180: the table ") + c.table + " differs");
    ASSERT_FALSE(host.Errors().empty());
    EXPECT_NE(host.Errors().back().find("out of step at frame 180"), std::string::npos);
  }
}

TEST_F(RecordedSession, AGameThatAsksForSomethingElseIsOutOfStep) {
  Record(300);
  const Replay recorded = Load();
  // Drop one keyboard read past the 200th record: the game's next read meets the frame after it.
  std::vector<uint8_t> bytes = recorded.bytes;
  ReplayCursor cursor(recorded);
  ReplayRecord record;
  for (int i = 0;; ++i) {
    const size_t at = cursor.Pos();
    ASSERT_TRUE(cursor.Next(record));
    if (i < 200 || record.tag != ReplayTag::kKeyboard) continue;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(cursor.Pos()));
    break;
  }
  Replay replay;
  std::string error;
  ASSERT_TRUE(Parse(bytes, replay, error)) << error;
  const ReplayCheck check = CheckReplay(replay, game_, folder_.Path().string());
  EXPECT_FALSE(check.Passed());
  EXPECT_NE(check.outcome.desync.find("the game asked for a keyboard read where the session had a presented frame"),
            std::string::npos)
      << check.outcome.desync;
}

// A file cut anywhere past its header (its game killed, its disk full) plays as far as its last
// whole record and verifies that far; one cut inside a record says so.
TEST_F(RecordedSession, AFileCutAnywhereVerifiesAsFarAsItGoes) {
  Record(300);
  const std::vector<uint8_t> bytes = test::ReadFile(path_);
  const Replay whole = Load();
  size_t frameTag = bytes.size() / 2;
  while (bytes[frameTag] != 'F') ++frameTag;
  const size_t cuts[] = {whole.recordsBegin, whole.recordsBegin + 1, bytes.size() / 3, frameTag,
                         frameTag + 1,       bytes.size() * 2 / 3,   bytes.size() - 1};
  for (const size_t cut : cuts) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    Replay replay;
    std::string error;
    ASSERT_TRUE(Parse({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)}, replay, error)) << error;
    EXPECT_LE(replay.recordsEnd, cut);
    EXPECT_EQ(replay.cut, replay.recordsEnd != cut);
    EXPECT_LE(replay.frames, 300u);
    const ReplayCheck check = CheckReplay(replay, game_, folder_.Path().string());
    EXPECT_TRUE(check.Passed()) << check.outcome.desync;
    EXPECT_FALSE(check.outcome.reachedEnd);
    EXPECT_EQ(check.outcome.frames, replay.frames);
  }
  // A cut inside the header leaves nothing to play.
  Replay replay;
  std::string error;
  EXPECT_FALSE(Parse({bytes.begin(), bytes.begin() + 20}, replay, error));
  EXPECT_NE(error.find("damaged header"), std::string::npos) << error;
}

// Joysticks reach the game through reads, notifications and refusals; a session where they move,
// are unplugged and plugged back, and refuse reads plays back in step, and their rows are in the
// checksums it verifies.
TEST_F(RecordedSession, ASessionWithJoysticksPlaysBackInStep) {
  WritePictures();
  HeadlessHost host(folder_.Path().string());
  RecordingHost recording(host);
  std::string error;
  ASSERT_TRUE(recording.Open(path_, kChecksumTables, error)) << error;
  HeadlessInput& devices = host.Keys();
  const int pad = devices.AddJoystick({.dpadMovesStick = true});
  const int stick = devices.AddJoystick({.axisSlots = {0, 1, 2}, .announcesChanges = false});
  int16_t padRowAtFrame100 = 0;
  Program* seen = nullptr;
  host.SetFrameHook([&](uint64_t frame) {
    devices.SetAxis(pad, 1, frame % 40 < 20 ? kRawAxisMin : kRawAxisMax);
    devices.SetButton(pad, 0, frame % 30 < 5);
    devices.SetPov(pad, 0, frame % 50 < 10 ? 27000 : kPovCentred);
    devices.SetAxis(stick, 0, frame % 25 < 12 ? 20000 : -20000);  // noticed by the polls only
    if (frame == 60) devices.Unplug(stick);
    if (frame == 90) devices.Replug(stick);
    if (frame == 100 && seen != nullptr) padRowAtFrame100 = seen->input.InputState[FirstJoystickDevice][AxisY];
    if (frame == 120) devices.Refuse(pad, JoystickStep::kRead, DeviceStatus::kInputLost);
    if (frame == 130) devices.Refuse(pad, JoystickStep::kRead);
    if (frame == 140) devices.Refuse(pad, JoystickStep::kRead, DeviceStatus::kOk);
    if (frame == 200) host.QueueClick();
  });
  const int status = RunGame(recording, [&](Program& program) {
    seen = &program;
    recording.SetChecksumSource(ChecksumsOf(program));
  });
  EXPECT_EQ(status, 0);
  EXPECT_NE(padRowAtFrame100, 0);  // the pad's row moved: its reads are in the recording
  const Replay replay = Load();
  EXPECT_GT(CountRecords(replay, ReplayTag::kJoystickRead), 100u);
  EXPECT_GT(CountRecords(replay, ReplayTag::kRefusal), 0u);
  const ReplayCheck check = CheckReplay(replay, game_, folder_.Path().string());
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_TRUE(check.outcome.reachedEnd);
  EXPECT_EQ(check.outcome.checkpoints, 3u);
}

TEST_F(RecordedSession, TenMinutesOfPlayFitWellUnderAMegabyte) {
  // 36000 frames are ten minutes at 60 frames a second. The limit of 1048576 bytes leaves about 29
  // bytes a frame, so a record that grows by a few bytes every frame can break this test.
  Record(36000);
  EXPECT_LT(test::ReadFile(path_).size(), 1u << 20);
}

// A small valid replay, written with the game's tables, to damage.
std::vector<uint8_t> SmallReplay(const std::string& dir) {
  const std::string path = dir + "/good.zrp";
  ReplayWriter writer;
  std::string error;
  EXPECT_TRUE(writer.Open(path, kChecksumTables, error)) << error;
  uint8_t keys[256] = {};
  keys[DIK_SLASH] = 0x80;
  writer.Keyboard(keys);
  writer.Frame();
  writer.End(0);
  writer.Close();
  return test::ReadFile(path);
}

// The header's bytes, written by hand: "ZEPAREPL", the format, the version text, the interval and
// the tables.
std::vector<uint8_t> Header(std::string_view version, const std::vector<std::string_view>& tables) {
  std::vector<uint8_t> b(std::begin(kReplayMagic), std::end(kReplayMagic));
  b.push_back(kReplayFormatVersion & 0xFF);
  b.push_back(kReplayFormatVersion >> 8);
  b.push_back(static_cast<uint8_t>(version.size()));
  b.insert(b.end(), version.begin(), version.end());
  b.push_back(kCheckpointIntervalFrames & 0xFF);
  b.push_back(kCheckpointIntervalFrames >> 8);
  b.push_back(static_cast<uint8_t>(tables.size()));
  for (const std::string_view name : tables) {
    b.push_back(static_cast<uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
  }
  return b;
}

// What is refused, and the one line that says why.
TEST(ReplayFile, RefusesWhatItCannotPlay) {
  test::TempFolder folder;
  const std::string dir = folder.Path().string();
  const std::vector<uint8_t> good = SmallReplay(dir);
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  const std::vector<std::string_view> ours(kChecksumTables.begin(), kChecksumTables.end());
  const size_t header = Header(ZEPA_VERSION, ours).size();
  // The first table name starts after its length byte.
  const size_t firstTable = header - ours.size() - [&] {
    size_t names = 0;
    for (const std::string_view name : ours) names += name.size();
    return names;
  }() + 1;
  std::vector<uint8_t> trailing = good;
  trailing.push_back('F');
  std::vector<uint8_t> hugeCount(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(header) + 1);
  for (int i = 0; i < 9; ++i) hugeCount.push_back(0xFF);
  hugeCount.push_back(0x01);
  std::vector<uint8_t> escapes = Header("\x1b]0;owned\x07\x1b[2J", ours);
  std::vector<std::string_view> fewer = ours;
  fewer.pop_back();
  std::vector<std::string_view> twice = ours;
  twice.push_back(ours[0]);
  // A joysticks-attached record claiming more joysticks than there are slots.
  std::vector<uint8_t> manyJoysticks = Header(ZEPA_VERSION, ours);
  for (const uint8_t b : {uint8_t{'A'}, uint8_t{0x81}, uint8_t{0x02}}) manyJoysticks.push_back(b);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", {}, "empty file"},
      {"foreign", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0}, "not a Zepa replay"},
      {"wrong format", with(8, 9), "replay format 9, this game reads format 2"},
      {"another game version", with(11, '0'), "recorded by Zepa '0"},
      {"a version text with terminal escapes", escapes, "recorded by Zepa '?]0;owned??[2J', this is Zepa"},
      {"a table name changed", with(firstTable, 'X'), "unknown table 'Xnput'"},
      {"a table missing", Header(ZEPA_VERSION, fewer), "no table 'sound'"},
      {"a table twice", Header(ZEPA_VERSION, twice), "the table 'input' twice"},
      {"unknown record", with(header, 'Q'), "damaged: unknown record at byte"},
      {"records after the end", trailing, "damaged: records after the end of the session"},
      {"a key count past 256", hugeCount, "damaged: "},
      {"257 joysticks", manyJoysticks, "damaged: joystick count out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/case.zrp";
    test::WriteFile(path, c.bytes);
    Replay replay;
    std::string error;
    EXPECT_FALSE(LoadReplay(path, kChecksumTables, replay, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(std::count_if(error.begin(), error.end(), [](char ch) { return ch < 0x20 || ch == 0x7f; }), 0) << error;
  }
  Replay replay;
  std::string error;
  EXPECT_TRUE(Parse(good, replay, error)) << error;
  EXPECT_TRUE(replay.ended);
  EXPECT_EQ(replay.frames, 1u);
}

TEST(ReplayFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  test::TempFolder folder;
  const std::string fifo = (folder.Path() / "fifo.zrp").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder.Path().string(), (folder.Path() / "missing.zrp").string()}) {
    SCOPED_TRACE(path);
    Replay replay;
    std::string error;
    EXPECT_FALSE(LoadReplay(path, kChecksumTables, replay, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  }
}

// A recording goes only into a regular file or a new one: a FIFO (with or without a reader), a
// device or a folder is refused at once, before anything is written or waited on.
TEST(ReplayFile, RecordsOnlyIntoARegularOrNewFile) {
  test::TempFolder folder;
  const std::string fifo = (folder.Path() / "fifo.zrp").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string fifoWithoutReader = (folder.Path() / "lonely.zrp").string();
  ASSERT_EQ(::mkfifo(fifoWithoutReader.c_str(), 0600), 0);
  for (const std::string& path : {fifo, fifoWithoutReader, std::string("/dev/full"), std::string("/dev/null"),
                                  folder.Path().string(), (folder.Path() / "no/such/folder.zrp").string()}) {
    SCOPED_TRACE(path);
    ReplayWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open(path, kChecksumTables, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  }
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing reached the FIFO
  ::close(reader);
  // A regular file is replaced whole; a new one is made.
  const std::string old = (folder.Path() / "old.zrp").string();
  test::WriteFile(old, std::vector<uint8_t>(100000, 'x'));
  for (const std::string& path : {old, (folder.Path() / "new.zrp").string()}) {
    SCOPED_TRACE(path);
    {
      ReplayWriter writer;
      std::string error;
      ASSERT_TRUE(writer.Open(path, kChecksumTables, error)) << error;
      writer.End(0);
    }
    Replay replay;
    std::string error;
    EXPECT_TRUE(LoadReplay(path, kChecksumTables, replay, error)) << error;
    EXPECT_TRUE(replay.ended);
  }
}

// The disk fills mid-session (here a file-size limit): one line says so at once, with the file and
// the reason, and the game plays on to its own end, unrecorded. What reached the file verifies.
TEST_F(RecordedSession, AWriteFailureIsToldAtOnceAndTheGamePlaysOn) {
  WritePictures();
  const std::string& path = path_;
  constexpr rlim_t kLimitBytes = 8192;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG
  rlimit limited = saved;
  limited.rlim_cur = kLimitBytes;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  HeadlessHost host(folder_.Path().string());
  host.SetCaptureFrames(false);
  RecordingHost recording(host);
  std::string error;
  const bool opened = recording.Open(path, kChecksumTables, error);
  uint64_t errorsAtFrame = 0;
  uint64_t failedAt = 0;
  host.SetFrameHook([&](uint64_t frame) {
    host.Keys().SetKey(DIK_DOWN, frame == 5);
    host.Keys().SetKey(DIK_SLASH, frame == 40 || (frame > 60 && frame % 7 == 0));
    if (failedAt == 0 && !host.Errors().empty()) failedAt = frame;
    errorsAtFrame = host.Errors().size();
    if (frame == 6000) host.QueueClick();
  });
  const int status =
      opened ? RunGame(recording, [&](Program& program) { recording.SetChecksumSource(ChecksumsOf(program)); }) : -1;
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.PresentedFrames(), 6000u);
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_EQ(errorsAtFrame, 1u);
  EXPECT_EQ(host.Errors()[0].rfind("zepa: the recording stopped, the game goes on unrecorded: " + path + ": ", 0), 0u)
      << host.Errors()[0];
  EXPECT_NE(host.Errors()[0].find("File too large"), std::string::npos) << host.Errors()[0];
  Replay replay;
  ASSERT_TRUE(LoadReplay(path, kChecksumTables, replay, error)) << error;
  // Told with the write that failed, which came at most a stream buffer (4 KiB, some hundreds of
  // frames) after the file's last frame; not at the session's end.
  EXPECT_GT(failedAt, replay.frames);
  EXPECT_LT(failedAt, replay.frames + 1200);
  EXPECT_LE(replay.bytes.size(), kLimitBytes);
  const ReplayCheck check = CheckReplay(replay, game_, folder_.Path().string());
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_EQ(check.outcome.frames, replay.frames);
}

// The largest replays the reader takes, in the layouts that cost most per byte: the reader keeps
// them as their bytes, so a replay at the size limit holds no more than a file's worth, while it
// is checked and while it is walked record by record. One byte more is refused.
TEST(ReplayFile, ReplaysAtTheSizeLimitHoldNoMoreThanTheirBytes) {
  const std::vector<uint8_t> header = Header(ZEPA_VERSION, {kChecksumTables.begin(), kChecksumTables.end()});
  struct Layout {
    const char* name;
    std::vector<uint8_t> record;
    ReplayTag tag;
  };
  const Layout layouts[] = {
      {"joystick reads of an unplugged pad", {'J', 0, 0}, ReplayTag::kJoystickRead},
      {"presented frames", {'F'}, ReplayTag::kFrame},
      {"keyboard reads with nothing changed", {'K', 0}, ReplayTag::kKeyboard},
      {"event ids", {'V', 2}, ReplayTag::kEventCreated},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const size_t count = (kReplayMaxBytes - header.size()) / layout.record.size();
    std::vector<uint8_t> bytes;
    bytes.reserve(kReplayMaxBytes);
    bytes = header;
    for (size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), layout.record.begin(), layout.record.end());
    bytes.resize(kReplayMaxBytes, 'F');
    Replay replay;
    std::string error;
    ASSERT_TRUE(Parse(std::move(bytes), replay, error)) << error;
    EXPECT_EQ(replay.records, count + (kReplayMaxBytes - header.size()) % layout.record.size());
    EXPECT_EQ(CountRecords(replay, layout.tag), count);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in KiB; the bytes themselves and room for the heap's own rounding.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, static_cast<long>(2 * kReplayMaxBytes / 1024)) << layout.name;
  }
  Replay replay;
  std::string error;
  EXPECT_FALSE(Parse(std::vector<uint8_t>(kReplayMaxBytes + 1, 'F'), replay, error));
  EXPECT_EQ(error, "larger than 64 MB");
}

}  // namespace
}  // namespace zepa
