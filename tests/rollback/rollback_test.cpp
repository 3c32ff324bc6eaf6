// Two machines play one match with rollback over a modelled link: each feeds its own player, sees
// the other's input late (or never in time, held) and predicts it meanwhile. Both must play every
// confirmed frame as the match played straight with the real inputs plays it, end it on the same
// frame with the same winner, and hear every cue of the straight match, none of them twice when
// nothing was mispredicted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "game/match/match_steps.h"
#include "rollback/rollback_match.h"
#include "support/test_support.h"

namespace zepa {
namespace {

constexpr uint32_t kFrameCap = 20000;
// As online play has it by default: a frame's input is taken this many frames before it is played.
constexpr uint32_t kInputDelay = 2;
constexpr uint8_t kUp = 1, kRight = 2, kDown = 4, kLeft = 8, kFire1 = 16, kFire2 = 32;

// A key set's row for a player's six bits, as the keyboard read writes it.
PlayerRow RowOf(uint8_t bits) {
  PlayerRow row;
  row.values[AxisX] = static_cast<int16_t>(((bits & kRight) != 0 ? 1 : 0) - ((bits & kLeft) != 0 ? 1 : 0));
  row.values[AxisY] = static_cast<int16_t>(((bits & kDown) != 0 ? 1 : 0) - ((bits & kUp) != 0 ? 1 : 0));
  row.values[Button1] = (bits & kFire1) != 0 ? 0x80 : 0;
  row.values[Button2] = (bits & kFire2) != 0 ? 0x80 : 0;
  return row;
}

// How a player plays: the bits of every frame, fixed in advance so that the straight match and
// both machines see the same.
enum class Play : uint8_t {
  kBusy,     // holds a choice for a few frames, fires often
  kFlicker,  // a new input every frame: every prediction is wrong
  kStill,    // one input all along after the first frames: every prediction right
};

std::vector<uint8_t> Script(Play play, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bits(kFrameCap + 64);
  uint8_t held = 0;
  for (size_t f = 0; f < bits.size(); ++f) {
    if (play == Play::kFlicker) {
      held = static_cast<uint8_t>(random() & 0x3F);
      // Fire on alternate frames, so that shots leave at all.
      held = static_cast<uint8_t>((held & ~kFire2) | ((f & 1) != 0 ? kFire2 : 0));
    } else if (play == Play::kStill) {
      held = kFire2 | kUp;
    } else if (random() % 6 == 0) {
      const uint8_t axis = static_cast<uint8_t>(random() % 9);
      held = static_cast<uint8_t>((axis & 0xF) | (random() % 3 != 0 ? kFire2 : 0) | (random() % 4 == 0 ? kFire1 : 0));
    }
    bits[f] = held;
  }
  return bits;
}

// The frame's tables the straight run and the machines must agree on.
bool SameTables(const MatchSession& a, const MatchSession& b) {
  return a.state == b.state && a.frame == b.frame && a.random == b.random;
}

struct Straight {
  std::vector<MatchSession> after;  // after each frame
  uint32_t endFrame = 0;
  MatchOutcome outcome = MatchOutcome::kRunning;
  std::array<int, kCueKinds> cues{};
};

void PutRow(MatchControls& controls, int player, const PlayerRow& row) {
  if (controls.PlayerDevice[player] == ComputerDevice) return;
  std::copy_n(row.values, kControls, controls.InputState[controls.PlayerDevice[player]]);
}

// The match set up on the frame before its first, whose inputs both machines played in lockstep:
// the players hold what they hold on the first frame.
MatchSession SetUpSession(bool single, const std::array<std::vector<uint8_t>, 3>& bits) {
  MatchSession session;
  session.controls.PlayerDevice[1] = KeySet1;
  session.controls.PlayerDevice[2] = single ? ComputerDevice : KeySet2;
  PutRow(session.controls, 1, RowOf(bits[1][0]));
  PutRow(session.controls, 2, RowOf(bits[2][0]));
  SetUpMatch(session);
  return session;
}

Straight PlayStraight(bool single, const std::array<std::vector<uint8_t>, 3>& bits) {
  Straight s;
  MatchSession session = SetUpSession(single, bits);
  for (uint32_t f = 0; f < kFrameCap; ++f) {
    PutRow(session.controls, 1, RowOf(bits[1][f]));
    PutRow(session.controls, 2, RowOf(bits[2][f]));
    CueList cues;
    const MatchStep step = MatchRules(session, cues);
    for (int i = 0; i < cues.count; ++i) ++s.cues[static_cast<size_t>(cues.cues[static_cast<size_t>(i)])];
    s.after.push_back(session);
    if (step.outcome != MatchOutcome::kRunning) {
      s.endFrame = f;
      s.outcome = step.outcome;
      return s;
    }
  }
  ADD_FAILURE() << "the straight match did not end in " << kFrameCap << " frames";
  return s;
}

// The link's delay of each input, in frames of the receiving machine.
enum class Link : uint8_t { kFixed, kJitter, kBursts };

struct Case {
  const char* name;
  bool single;
  Play player1;
  Play player2;
  Link link;
  uint32_t late;  // frames (kFixed), the most (kJitter), the burst's length (kBursts)
  // A machine plays the frame that ends the match on a prediction that it does not, and its end
  // comes when the frames are played again.
  bool endFoundLate = false;
};

// A failing case prints its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Machine {
  explicit Machine(int player) : local(player), engine(3 - player) { box.LoadSheets(); }
  test::HeadlessProgram box;
  int local;
  RollbackMatch engine;
  MatchSession session;
  MatchControls table;  // the input table as the frame's input step reads it
  std::array<int, kCueKinds> heard{};
  std::vector<std::vector<Cue>> heardByFrame;  // by the frame played when heard
  uint32_t sent = 0;                           // frames whose input has gone out
  uint32_t held = 0;                           // ticks a frame was held, too far ahead
  uint32_t heldEnd = 0;                        // ticks the end was held for its real input
  bool ended = false;
  uint32_t endFrame = 0;
  MatchOutcome outcome = MatchOutcome::kRunning;
};

struct InFlight {
  uint32_t arrives;  // tick
  uint32_t frame;
  uint8_t bits;
};

class TwoMachines : public ::testing::TestWithParam<Case> {};

TEST_P(TwoMachines, EveryConfirmedFrameAsPlayedStraight) {
  const Case& c = GetParam();
  std::array<std::vector<uint8_t>, 3> bits{{{}, Script(c.player1, 11), Script(c.player2, 23)}};
  const Straight straight = PlayStraight(c.single, bits);
  ASSERT_NE(straight.outcome, MatchOutcome::kRunning);

  std::array<Machine, 2> machines{Machine(1), Machine(2)};
  std::array<std::deque<InFlight>, 2> toward;  // inputs travelling toward machine i
  std::mt19937 linkRandom(5);
  const auto lateness = [&](uint32_t tick) -> uint32_t {
    switch (c.link) {
      case Link::kFixed:
        return c.late;
      case Link::kJitter:
        return static_cast<uint32_t>(linkRandom() % (c.late + 1));
      case Link::kBursts:
        return (tick / 60) % 2 == 0 ? 1 : c.late;
    }
    return 0;
  };
  for (Machine& m : machines) {
    m.session = SetUpSession(c.single, bits);
    m.table = m.session.controls;
    m.engine.Begin(m.session);
  }

  const auto send = [&](size_t from, uint32_t at) {
    Machine& m = machines[from];
    // The link keeps the order of what it carries.
    const uint32_t arrives = std::max(at, toward[1 - from].empty() ? 0 : toward[1 - from].back().arrives);
    toward[1 - from].push_back({arrives, m.sent, bits[static_cast<size_t>(m.local)][m.sent]});
  };
  // The first frames' inputs were taken on the last frames before the match, in lockstep.
  for (size_t i = 0; i < 2; ++i) {
    for (; machines[i].sent < kInputDelay; ++machines[i].sent) {
      const uint32_t early = kInputDelay - machines[i].sent;
      send(i, std::max(lateness(0), early) - early);
    }
  }

  uint64_t confirmedChecked = 0;
  for (uint32_t tick = 0; tick < 4 * kFrameCap; ++tick) {
    for (size_t i = 0; i < 2; ++i) {
      Machine& m = machines[i];
      while (!toward[i].empty() && toward[i].front().arrives <= tick) {
        const InFlight in = toward[i].front();
        toward[i].pop_front();
        ASSERT_TRUE(m.engine.Arrived(in.frame, RowOf(in.bits)));
      }
      if (m.ended) continue;
      if (!m.engine.CanPlay()) {
        ++(m.engine.EndHeld() ? m.heldEnd : m.held);
        continue;
      }
      const uint32_t f = m.engine.Frame();
      // This machine's own input goes out as it is taken, for the frame kInputDelay later; a frame
      // played again after a held end takes nothing new.
      for (; m.sent <= f + kInputDelay; ++m.sent) send(i, tick + lateness(tick));
      // The input step: this machine's row read, the other's as the table last had it.
      PutRow(m.table, m.local, RowOf(bits[static_cast<size_t>(m.local)][f]));
      m.session.controls = m.table;
      CueList cues;
      const MatchOutcome outcome = m.engine.Play(m.session, m.box.program->graphics, cues);
      std::copy_n(m.session.controls.InputState[ComputerDevice], kControls, m.table.InputState[ComputerDevice]);
      if (m.heardByFrame.size() < f + 1) m.heardByFrame.resize(f + 1);
      for (int k = 0; k < cues.count; ++k) {
        ++m.heard[static_cast<size_t>(cues.cues[static_cast<size_t>(k)])];
        m.heardByFrame[f].push_back(cues.cues[static_cast<size_t>(k)]);
      }
      // Every frame confirmed and still kept is the straight match's.
      for (uint32_t j = m.engine.Confirmed() > 10 ? m.engine.Confirmed() - 10 : 0; j < m.engine.Confirmed(); ++j) {
        if (const MatchSession* after = m.engine.ConfirmedAfter(j)) {
          ASSERT_LT(j, straight.after.size());
          ASSERT_TRUE(SameTables(*after, straight.after[j])) << "machine " << m.local << ", confirmed frame " << j;
          ++confirmedChecked;
        }
      }
      if (outcome != MatchOutcome::kRunning) {
        m.ended = true;
        m.endFrame = m.engine.Frame();
        m.outcome = outcome;
        // The match ends on a confirmed frame, and as the straight match ends.
        EXPECT_TRUE(SameTables(m.session, straight.after[straight.endFrame])) << "machine " << m.local;
      }
    }
    if (machines[0].ended && machines[1].ended) break;
  }
  for (const Machine& m : machines) {
    SCOPED_TRACE("machine " + std::to_string(m.local));
    ASSERT_TRUE(m.ended) << "the match did not end";
    EXPECT_EQ(m.outcome, straight.outcome);
    EXPECT_EQ(m.endFrame, straight.endFrame);
    for (int k = 0; k < kCueKinds; ++k) {
      // Every cue of the straight match is heard, late at worst; a winner's only once.
      EXPECT_GE(m.heard[static_cast<size_t>(k)], straight.cues[static_cast<size_t>(k)]) << "cue " << k;
    }
    for (const Cue win : {Cue::kLeftTowerWins, Cue::kRightTowerWins, Cue::kComputerWins}) {
      EXPECT_EQ(m.heard[static_cast<size_t>(win)], straight.cues[static_cast<size_t>(win)]);
    }
    const RollbackStats& stats = m.engine.Stats();
    EXPECT_LE(stats.longestRollback, static_cast<uint32_t>(kMaxRollbackFrames));
    if (c.link == Link::kFixed && c.late <= kInputDelay) {
      EXPECT_EQ(stats.predictedFrames, 0u) << "the input delay covers the link: nothing predicted";
      EXPECT_EQ(stats.rollbacks, 0u);
    }
    if (c.link == Link::kFixed && c.late <= kMaxRollbackFrames + kInputDelay) {
      EXPECT_EQ(m.held, 0u) << "never more than 8 frames ahead: nothing to hold";
    }
    EXPECT_LE(m.heldEnd, c.late) << "an end waits no longer than its input takes to come";
    if (c.link == Link::kFixed && c.late > kInputDelay && !(c.single && m.local == 1)) {
      // Every frame runs on a prediction, the last one too: its end waited for the real input.
      EXPECT_GT(stats.heldEnds, 0u);
    }
    if (c.single && m.local == 1) {
      // The computer plays the other tower on both machines: nothing to predict.
      EXPECT_EQ(stats.predictedFrames, 0u);
    }
    if (stats.rollbacks == 0) {
      EXPECT_EQ(m.heard, straight.cues) << "nothing mispredicted: the cues as played straight";
    }
    std::printf(
        "[ %s machine %d ] %llu frames, %llu predicted, %llu rollbacks (%llu frames again, longest %u), %u "
        "ticks held, %llu ends held (%u ticks)\n",
        c.name, m.local, static_cast<unsigned long long>(stats.frames),
        static_cast<unsigned long long>(stats.predictedFrames), static_cast<unsigned long long>(stats.rollbacks),
        static_cast<unsigned long long>(stats.rerunFrames), stats.longestRollback, m.held,
        static_cast<unsigned long long>(stats.heldEnds), m.heldEnd);
  }
  EXPECT_GT(confirmedChecked, straight.endFrame);
  if (c.endFoundLate) {
    const bool late = std::any_of(machines.begin(), machines.end(),
                                  [&](const Machine& m) { return m.engine.Stats().frames > straight.endFrame + 1; });
    EXPECT_TRUE(late) << "no machine played the last frame first on a prediction that the match goes on";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, TwoMachines,
    ::testing::Values(Case{"battle_late_2_covered", false, Play::kBusy, Play::kBusy, Link::kFixed, 2},
                      Case{"battle_late_3", false, Play::kBusy, Play::kBusy, Link::kFixed, 3},
                      Case{"battle_late_5", false, Play::kBusy, Play::kBusy, Link::kFixed, 5},
                      Case{"battle_late_7", false, Play::kBusy, Play::kBusy, Link::kFixed, 7},
                      Case{"battle_late_10", false, Play::kBusy, Play::kBusy, Link::kFixed, 10, true},
                      Case{"battle_late_14_held", false, Play::kBusy, Play::kBusy, Link::kFixed, 14, true},
                      Case{"battle_jitter_0_to_10", false, Play::kBusy, Play::kBusy, Link::kJitter, 10},
                      Case{"battle_bursts", false, Play::kBusy, Play::kBusy, Link::kBursts, 12, true},
                      Case{"battle_always_wrong", false, Play::kFlicker, Play::kFlicker, Link::kFixed, 7},
                      Case{"battle_always_right", false, Play::kStill, Play::kBusy, Link::kFixed, 8},
                      Case{"single_late_8", true, Play::kBusy, Play::kBusy, Link::kFixed, 8},
                      Case{"single_jitter", true, Play::kBusy, Play::kBusy, Link::kJitter, 10}),
    [](const auto& param) { return std::string(param.param.name); });

// The cues of a frame played again: only those not heard for it before are heard, each kind as
// many times as the frame posts it at most; one heard that no longer happens is let go and not
// heard again when it comes back.
TEST(MatchRewind, AFrameIsHeardOnceWhateverItsRunsPost) {
  MatchRewind rewind;
  rewind.Start();
  MatchSession session;
  rewind.Save(0, session);
  const Cue first[] = {Cue::kShotPlayer1};
  rewind.Heard(0, first, 1);
  struct Run {
    std::vector<Cue> posted;
    std::vector<Cue> heard;
  };
  const Run runs[] = {
      {{Cue::kShotPlayer1, Cue::kHit}, {Cue::kHit}},   {{Cue::kShotPlayer1, Cue::kHit}, {}},
      {{Cue::kHit, Cue::kHit}, {Cue::kHit}},           {{}, {}},
      {{Cue::kShotPlayer1, Cue::kHit, Cue::kHit}, {}}, {{Cue::kShotPlayer2}, {Cue::kShotPlayer2}},
  };
  for (const Run& run : runs) {
    CueList posted;
    for (const Cue cue : run.posted) posted.Post(cue);
    CueList heard;
    rewind.Unheard(0, posted, heard, true);
    EXPECT_EQ(std::vector<Cue>(heard.cues.begin(), heard.cues.begin() + heard.count), run.heard);
  }
  // Asked without hearing, for an end that may not stand: the same answer, nothing marked.
  CueList posted;
  posted.Post(Cue::kLeftTowerWins);
  for (int ask = 0; ask < 2; ++ask) {
    CueList heard;
    rewind.Unheard(0, posted, heard, false);
    EXPECT_EQ(heard.count, 1);
  }
}

}  // namespace
}  // namespace zepa
