// The match session saved and restored over committed replays of real play: a match played N
// frames is saved, plays M more, and the session put back into a fresh program runs the same M
// frames again to the same tables, the same pixels and the same cues, twice over, and with the
// drawing left out to the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "game/match/match_steps.h"
#include "headless/headless_host.h"
#include "replay/replay_format.h"
#include "replay/replay_host.h"

namespace zepa {
namespace {

constexpr int kRerunFrames = 90;

// One match frame as the game played it.
struct PlayedFrame {
  MatchControls controls;  // as the frame read them, the computer's row as the rules left it
  MatchSession after;
  std::vector<uint16_t> pixels;
  std::vector<Cue> cues;
};

struct Played {
  MatchSession saved;
  std::vector<PlayedFrame> frames;
  int hits = 0;
};

Played Play(const std::string& file, uint64_t saveAt) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplay((std::filesystem::path(ZEPA_REPLAYS_DIR) / file).string(), kChecksumTables, replay, error))
      << error;
  Played played;
  FrontEndState menus;
  HeadlessHost host(ZEPA_ASSETS_DIR);
  ReplayingHost replaying(host, replay, ReplayingHost::Mode::kVerify);
  auto onFrame = [&](uint64_t frame, const Program& p) {
    if (frame == saveAt) {
      played.saved = p.session;
      menus = p.frontEnd;
    }
    if (frame <= saveAt || frame > saveAt + kRerunFrames) return;
    // No menu frame in between: they all move the title, which a match never touches.
    EXPECT_EQ(p.frontEnd.TitleAngle[0], menus.TitleAngle[0]) << "frame " << frame << " is not a match frame";
    // The session's rows are the input table's as the checkpoints see it, whose checksum covers them.
    for (int d = 0; d < kDeviceRows; ++d) {
      EXPECT_TRUE(
          std::equal(p.input.InputState[d], p.input.InputState[d] + kControls, p.session.controls.InputState[d]))
          << "row " << d << " at frame " << frame;
    }
    PlayedFrame f{p.session.controls, p.session, host.LastFrame(), {}};
    // The flip shows the frame before it plays the frame's cues: they are still in the list.
    f.cues.assign(p.sound.Cues.cues.begin(), p.sound.Cues.cues.begin() + p.sound.Cues.count);
    played.hits += static_cast<int>(std::count(f.cues.begin(), f.cues.end(), Cue::kHit));
    played.frames.push_back(std::move(f));
  };
  RunGame(replaying, [&](Program& p) {
    replaying.SetChecksumSource(ChecksumsOf(p));
    host.SetFrameHook([&onFrame, &p](uint64_t frame) { onFrame(frame, p); });
  });
  EXPECT_TRUE(replaying.Result().desync.empty()) << replaying.Result().desync;
  return played;
}

// A program over the real pictures that has never played, to show the session holds all a frame
// needs.
struct FreshProgram {
  FreshProgram() : host(ZEPA_ASSETS_DIR), program(host) {
    host.SetCaptureFrames(false);
    program.input.InitInput();
    program.graphics.InitDisplay();
  }
  HeadlessHost host;
  Program program;
};

// The input step of a rerun: every device's row as the frame read it; the computer's row is the
// session's own, written by the rules of the frame before.
void Feed(MatchSession& session, const MatchControls& played) {
  InputRow computerRow;
  std::copy_n(session.controls.InputState[ComputerDevice], kControls, computerRow);
  session.controls = played;
  std::copy_n(computerRow, kControls, session.controls.InputState[ComputerDevice]);
}

std::vector<uint16_t> Pixels(const Graphics& graphics) {
  const DrawSurface& back = graphics.BackBuffer();
  std::vector<uint16_t> pixels;
  for (int y = 0; y < back.Height(); ++y) {
    const uint16_t* row = back.Pixels() + static_cast<ptrdiff_t>(y) * back.Pitch();
    pixels.insert(pixels.end(), row, row + back.Width());
  }
  return pixels;
}

struct SessionCase {
  const char* replay;
  uint64_t saveAt;  // a presented frame inside a busy match
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.replay << ", saved at frame " << c.saveAt; }

class SessionRerun : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionRerun, RestoredSessionRunsTheSameFramesAgain) {
  const Played played = Play(GetParam().replay, GetParam().saveAt);
  ASSERT_EQ(played.frames.size(), static_cast<size_t>(kRerunFrames));
  ASSERT_GT(played.hits, 0) << "the window should hold hits, effects and shots";

  FreshProgram fresh;
  Program& p = fresh.program;
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    p.session = played.saved;
    ASSERT_TRUE(p.session == played.saved);
    for (int f = 0; f < kRerunFrames; ++f) {
      SCOPED_TRACE(f + 1);
      const PlayedFrame& want = played.frames[static_cast<size_t>(f)];
      Feed(p.session, want.controls);
      CueList cues;
      p.graphics.BlitBackground();
      p.graphics.BlitBackgroundFast();
      MatchStep step = MatchRules(p.session, cues);
      ASSERT_EQ(step.outcome, MatchOutcome::kRunning);
      DrawMatch(p.graphics, p.session.state, step.picture);
      ASSERT_TRUE(p.session == want.after);
      ASSERT_EQ(std::vector<Cue>(cues.cues.begin(), cues.cues.begin() + cues.count), want.cues);
      ASSERT_TRUE(Pixels(p.graphics) == want.pixels) << "the picture differs";
      // The drawing took exactly the numbers the rules moved the session past.
      ASSERT_TRUE(step.picture.random == p.session.random);
    }
  }

  // The rules alone keep the session in step: nothing the drawing does feeds back into them.
  p.session = played.saved;
  for (int f = 0; f < kRerunFrames; ++f) {
    CueList cues;
    Feed(p.session, played.frames[static_cast<size_t>(f)].controls);
    ASSERT_EQ(MatchRules(p.session, cues).outcome, MatchOutcome::kRunning);
    ASSERT_TRUE(p.session == played.frames[static_cast<size_t>(f)].after) << "rules only, frame " << f + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Replays, SessionRerun,
                         ::testing::Values(SessionCase{"battle_both_firing.zrp", 900},
                                           SessionCase{"single_long_rally.zrp", 3000}),
                         [](const auto& param) {
                           std::string name = param.param.replay;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace zepa
