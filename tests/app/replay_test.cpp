// Replays: the file format refuses what it cannot play, a recorded headless session plays back in
// step, and a replay run against a game that behaves differently stops at the first checkpoint
// that differs, naming the frame and the table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "app/replay_format.h"
#include "app/replay_host.h"
#include "gtest/gtest.h"
#include "headless/headless_host.h"
#include "input/keyboard_codes.h"
#include "replay_check.h"
#include "support/test_support.h"

namespace zepa {
namespace {

// A session on the headless host with scripted players (a BATTLE with both firing and thrusting),
// recorded, over small pictures of the test's own.
class RecordedSession : public ::testing::Test {
 protected:
  void Record(uint64_t frames) {
    WritePictures();
    std::string error;
    status_ = RecordScriptedSession(path_, folder_.Path().string(), frames, error);
    ASSERT_NE(status_, -1) << error;
  }

  void WritePictures() {
    test::WriteFile(folder_.Path() / "chr.bmp", test::MakeBmp24(640, 256, test::SheetColour));
    test::WriteFile(folder_.Path() / "back.bmp", test::MakeBmp24(640, 480, test::BackColour));
  }

  Replay Load() {
    Replay replay;
    std::string error;
    EXPECT_TRUE(LoadReplay(path_, replay, error)) << error;
    return replay;
  }

  test::TempFolder folder_;
  std::string path_ = (folder_.Path() / "session.zrp").string();
  int status_ = -1;
};

TEST_F(RecordedSession, PlaysBackInStepToItsEnd) {
  Record(900);
  EXPECT_EQ(status_, 0);
  const Replay replay = Load();
  EXPECT_EQ(replay.frames, 900u);
  const ReplayCheck check = CheckReplay(replay, folder_.Path().string());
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
  ASSERT_TRUE(recording.Open(path_, error)) << error;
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
  status_ = RunGame(recording, [&](Program& program) {
    recording.SetChecksumSource([&program] { return ComputeChecksums(program); });
  });
  EXPECT_EQ(status_, 0);
  const Replay replay = Load();
  size_t attached = 0;
  for (const ReplayRecord& record : replay.records) {
    attached += record.tag == ReplayTag::kWindowEvent &&
                record.value == static_cast<int32_t>(WindowEventKind::kJoystickAttached);
  }
  EXPECT_EQ(attached, 1u);
  const ReplayCheck check = CheckReplay(replay, folder_.Path().string());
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
      replaying.SetChecksumSource([&program] { return ComputeChecksums(program); });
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
  Replay replay = Load();
  // Drop one keyboard read: the game's next read meets the frame after it.
  for (size_t i = 200; i < replay.records.size(); ++i) {
    if (replay.records[i].tag == ReplayTag::kKeyboard) {
      replay.records.erase(replay.records.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  const ReplayCheck check = CheckReplay(replay, folder_.Path().string());
  EXPECT_FALSE(check.Passed());
  EXPECT_NE(check.outcome.desync.find("the game asked for a keyboard read where the session had a presented frame"),
            std::string::npos)
      << check.outcome.desync;
}

TEST_F(RecordedSession, ARecordingCutShortVerifiesAsFarAsItGoes) {
  Record(300);
  std::vector<uint8_t> bytes = test::ReadFile(path_);
  // Cut in the middle: keep whole records only by cutting just before a frame tag.
  size_t cut = bytes.size() / 2;
  while (bytes[cut] != 'F') ++cut;
  bytes.resize(cut);
  Replay replay;
  std::string error;
  ASSERT_TRUE(ParseReplay(bytes, replay, error)) << error;
  const ReplayCheck check = CheckReplay(replay, folder_.Path().string());
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_FALSE(check.outcome.reachedEnd);
  EXPECT_EQ(check.outcome.frames, replay.frames);
}

// Joysticks reach the game through reads, notifications and refusals; a session where they move,
// are unplugged and plugged back, and refuse reads plays back in step, and their rows are in the
// checksums it verifies.
TEST_F(RecordedSession, ASessionWithJoysticksPlaysBackInStep) {
  WritePictures();
  HeadlessHost host(folder_.Path().string());
  RecordingHost recording(host);
  std::string error;
  ASSERT_TRUE(recording.Open(path_, error)) << error;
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
    recording.SetChecksumSource([&program] { return ComputeChecksums(program); });
  });
  EXPECT_EQ(status, 0);
  EXPECT_NE(padRowAtFrame100, 0);  // the pad's row moved: its reads are in the recording
  const Replay replay = Load();
  const auto count = [&](ReplayTag tag) {
    return std::count_if(replay.records.begin(), replay.records.end(),
                         [&](const ReplayRecord& r) { return r.tag == tag; });
  };
  EXPECT_GT(count(ReplayTag::kJoystickRead), 100);
  EXPECT_GT(count(ReplayTag::kRefusal), 0);
  const ReplayCheck check = CheckReplay(replay, folder_.Path().string());
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_TRUE(check.outcome.reachedEnd);
  EXPECT_EQ(check.outcome.checkpoints, 3u);
}

TEST_F(RecordedSession, TenMinutesOfPlayFitWellUnderAMegabyte) {
  Record(36000);
  EXPECT_LT(test::ReadFile(path_).size(), 1u << 20);
}

// What is refused, and the one line that says why.
TEST(ReplayFile, RefusesWhatItCannotPlay) {
  test::TempFolder folder;
  const std::string dir = folder.Path().string();
  // A small valid replay to damage.
  std::vector<uint8_t> good;
  {
    const std::string path = dir + "/good.zrp";
    ReplayWriter writer;
    std::string error;
    const std::string_view tables[] = {"match"};
    ASSERT_TRUE(writer.Open(path, tables, error));
    uint8_t keys[256] = {};
    keys[DIK_SLASH] = 0x80;
    writer.Keyboard(keys);
    writer.Frame();
    writer.End(0);
    writer.Close();
    good = test::ReadFile(path);
  }
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  const size_t header = 8 + 2 + 1 + std::string_view(ZEPA_VERSION).size() + 2 + 1 + 1 + 5;
  std::vector<uint8_t> truncated(good.begin(), good.end() - 4);  // into the key record
  std::vector<uint8_t> trailing = good;
  trailing.push_back('F');
  std::vector<uint8_t> hugeCount = good;
  hugeCount.resize(header + 1);
  for (int i = 0; i < 9; ++i) hugeCount.push_back(0xFF);
  hugeCount.push_back(0x01);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", {}, "empty file"},
      {"foreign", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0}, "not a Zepa replay"},
      {"wrong format", with(8, 9), "replay format 9, this game reads format 1"},
      {"another game version", with(11, '0'), "recorded by Zepa 0"},
      {"unknown record", with(header, 'Q'), "damaged: unknown record at byte"},
      {"truncated", truncated, "damaged: truncated at byte"},
      {"records after the end", trailing, "damaged: records after the end of the session"},
      {"a key count past 256", hugeCount, "damaged: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/case.zrp";
    test::WriteFile(path, c.bytes);
    Replay replay;
    std::string error;
    EXPECT_FALSE(LoadReplay(path, replay, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(good, replay, error)) << error;
}

TEST(ReplayFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  test::TempFolder folder;
  const std::string fifo = (folder.Path() / "fifo.zrp").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder.Path().string(), (folder.Path() / "missing.zrp").string()}) {
    SCOPED_TRACE(path);
    Replay replay;
    std::string error;
    EXPECT_FALSE(LoadReplay(path, replay, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace zepa
