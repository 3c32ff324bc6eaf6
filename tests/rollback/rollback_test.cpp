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
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "game/match/match_steps.h"
#include "net/memory_channel.h"
#include "replay/replay_check.h"
#include "rollback/online_match.h"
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

void PutRow(MatchControls& controls, int player, const PlayerRow& row) {
  if (controls.PlayerDevice[player] == ComputerDevice) return;
  std::copy_n(row.values, kControls, controls.InputState[controls.PlayerDevice[player]]);
}

// One match as played straight with the real inputs: the session it was set up with, each player's
// row of every frame, and the session after every frame.
struct MatchPlay {
  MatchSession start;
  std::array<std::vector<PlayerRow>, 3> rows;
  std::vector<MatchSession> after;
  bool ends = false;  // a hit ended it on its last frame (else the recording stops first)
  MatchOutcome outcome = MatchOutcome::kRunning;
  std::array<int, kCueKinds> cues{};
  uint32_t Frames() const { return static_cast<uint32_t>(after.size()); }
};

// A match of two scripted players, set up on the frame before its first, whose inputs both
// machines played in lockstep: the players hold what they hold on the first frame.
MatchPlay ScriptedMatch(bool single, Play player1, Play player2) {
  MatchPlay play;
  const std::vector<uint8_t> bits[2] = {Script(player1, 11), Script(player2, 23)};
  for (int p = 1; p <= 2; ++p) {
    for (const uint8_t b : bits[p - 1]) play.rows[static_cast<size_t>(p)].push_back(RowOf(b));
  }
  MatchSession session;
  session.controls.PlayerDevice[1] = KeySet1;
  session.controls.PlayerDevice[2] = single ? ComputerDevice : KeySet2;
  PutRow(session.controls, 1, play.rows[1][0]);
  PutRow(session.controls, 2, play.rows[2][0]);
  SetUpMatch(session);
  play.start = session;
  for (uint32_t f = 0; f < kFrameCap; ++f) {
    PutRow(session.controls, 1, play.rows[1][f]);
    PutRow(session.controls, 2, play.rows[2][f]);
    CueList cues;
    const MatchStep step = MatchRules(session, cues);
    for (int i = 0; i < cues.count; ++i) ++play.cues[static_cast<size_t>(cues.cues[static_cast<size_t>(i)])];
    play.after.push_back(session);
    if (step.outcome != MatchOutcome::kRunning) {
      play.ends = true;
      play.outcome = step.outcome;
      return play;
    }
  }
  ADD_FAILURE() << "the straight match did not end in " << kFrameCap << " frames";
  return play;
}

// Takes down every match of a committed replay as the game plays it.
class MatchRecorder final : public MatchFrames {
 public:
  void Begin(const MatchSession& session) override {
    matches.emplace_back();
    matches.back().start = session;
  }
  MatchOutcome Play(MatchSession& session, Graphics& graphics, CueList& cues) override {
    MatchPlay& play = matches.back();
    for (int p = 1; p <= 2; ++p) {
      PlayerRow row;
      const int16_t device = session.controls.PlayerDevice[p];
      if (device != ComputerDevice) std::copy_n(session.controls.InputState[device], kControls, row.values);
      play.rows[static_cast<size_t>(p)].push_back(row);
    }
    const int16_t before = cues.count;
    MatchStep step = MatchRules(session, cues);
    for (int i = before; i < cues.count; ++i) ++play.cues[static_cast<size_t>(cues.cues[static_cast<size_t>(i)])];
    play.after.push_back(session);
    play.outcome = step.outcome;
    play.ends = step.outcome != MatchOutcome::kRunning;
    if (!play.ends) DrawMatch(graphics, session.state, step.picture);
    return step.outcome;
  }
  std::vector<MatchPlay> matches;
};

std::vector<MatchPlay> ReplayedMatches(const std::string& file) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplay((std::filesystem::path(ZEPA_REPLAYS_DIR) / file).string(), kChecksumTables, replay, error))
      << error;
  MatchRecorder recorder;
  ProgramGame game(recorder);
  const ReplayCheck check = CheckReplay(replay, game, ZEPA_ASSETS_DIR);
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  return recorder.matches;
}

// The link's delay of each input, in frames of the receiving machine.
enum class Link : uint8_t { kFixed, kJitter, kBursts };

struct Machine {
  explicit Machine(int player) : local(player), engine(3 - player) { box.LoadSheets(); }
  test::HeadlessProgram box;
  int local;
  RollbackMatch engine;
  MatchSession session;
  MatchControls table;  // the input table as the frame's input step reads it
  std::array<int, kCueKinds> heard{};
  uint32_t sent = 0;     // frames whose input has gone out
  uint32_t held = 0;     // ticks a frame was held, too far ahead
  uint32_t heldEnd = 0;  // ticks the end was held for its real input
  bool ended = false;
  uint32_t endFrame = 0;
  MatchOutcome outcome = MatchOutcome::kRunning;
};

struct InFlight {
  uint32_t arrives;  // tick
  uint32_t frame;
};

// Both machines play the match, each feeding its own player's rows, over the link; every frame
// either confirms is checked against the straight match as it goes.
std::array<std::unique_ptr<Machine>, 2> PlayOnline(const MatchPlay& play, Link link, uint32_t late,
                                                   uint64_t& confirmedChecked) {
  std::array<std::unique_ptr<Machine>, 2> machines{std::make_unique<Machine>(1), std::make_unique<Machine>(2)};
  std::array<std::deque<InFlight>, 2> toward;  // inputs travelling toward machine i
  std::mt19937 linkRandom(5);
  const auto lateness = [&](uint32_t tick) -> uint32_t {
    switch (link) {
      case Link::kFixed:
        return late;
      case Link::kJitter:
        return static_cast<uint32_t>(linkRandom() % (late + 1));
      case Link::kBursts:
        return (tick / 60) % 2 == 0 ? 1 : late;
    }
    return 0;
  };
  for (auto& m : machines) {
    m->session = play.start;
    m->table = m->session.controls;
    m->engine.Begin(m->session);
  }
  const uint32_t frames = play.Frames();
  const auto send = [&](size_t from, uint32_t at) {
    Machine& m = *machines[from];
    // The link keeps the order of what it carries.
    const uint32_t arrives = std::max(at, toward[1 - from].empty() ? 0 : toward[1 - from].back().arrives);
    if (m.sent < frames) toward[1 - from].push_back({arrives, m.sent});
  };
  // The first frames' inputs were taken on the last frames before the match, in lockstep.
  for (size_t i = 0; i < 2; ++i) {
    for (; machines[i]->sent < kInputDelay; ++machines[i]->sent) {
      const uint32_t early = kInputDelay - machines[i]->sent;
      send(i, std::max(lateness(0), early) - early);
    }
  }

  const auto done = [&](const Machine& m) {
    return m.ended || (!play.ends && m.engine.Confirmed() >= frames && m.engine.Frame() >= frames);
  };
  for (uint32_t tick = 0; tick < 4 * kFrameCap; ++tick) {
    for (size_t i = 0; i < 2; ++i) {
      Machine& m = *machines[i];
      const std::vector<PlayerRow>& remoteRows = play.rows[static_cast<size_t>(3 - m.local)];
      while (!toward[i].empty() && toward[i].front().arrives <= tick) {
        const InFlight in = toward[i].front();
        toward[i].pop_front();
        EXPECT_TRUE(m.engine.Arrived(in.frame, remoteRows[in.frame]));
      }
      // A match that goes on is played as far as it was recorded; one that ends may be played past
      // its end on predictions.
      if (done(m) || (!play.ends && m.engine.Frame() >= frames)) continue;
      if (!m.engine.CanPlay()) {
        ++(m.engine.EndHeld() ? m.heldEnd : m.held);
        continue;
      }
      const uint32_t f = m.engine.Frame();
      // This machine's own input goes out as it is taken, for the frame kInputDelay later; a frame
      // played again after a held end takes nothing new.
      for (; m.sent <= f + kInputDelay; ++m.sent) send(i, tick + lateness(tick));
      // The input step: this machine's row read, the other's as the table last had it.
      const std::vector<PlayerRow>& rows = play.rows[static_cast<size_t>(m.local)];
      PutRow(m.table, m.local, rows[std::min<size_t>(f, rows.size() - 1)]);
      m.session.controls = m.table;
      CueList cues;
      const MatchOutcome outcome = m.engine.Play(m.session, m.box.program->graphics, cues);
      std::copy_n(m.session.controls.InputState[ComputerDevice], kControls, m.table.InputState[ComputerDevice]);
      for (int k = 0; k < cues.count; ++k) ++m.heard[static_cast<size_t>(cues.cues[static_cast<size_t>(k)])];
      // Every frame confirmed and still kept is the straight match's.
      for (uint32_t j = m.engine.Confirmed() > 10 ? m.engine.Confirmed() - 10 : 0; j < m.engine.Confirmed(); ++j) {
        if (const MatchSession* after = m.engine.ConfirmedAfter(j)) {
          EXPECT_LT(j, frames);
          if (j >= frames || !SameTables(*after, play.after[j])) {
            ADD_FAILURE() << "machine " << m.local << ", confirmed frame " << j << " is not the straight match's";
            return machines;
          }
          ++confirmedChecked;
        }
      }
      if (outcome != MatchOutcome::kRunning) {
        m.ended = true;
        m.endFrame = m.engine.Frame();
        m.outcome = outcome;
        // The match ends on a confirmed frame, and as the straight match ends.
        EXPECT_TRUE(m.endFrame < frames && SameTables(m.session, play.after[m.endFrame])) << "machine " << m.local;
      }
    }
    if (done(*machines[0]) && done(*machines[1])) break;
  }
  return machines;
}

// What holds on every link: the end, every cue heard, nothing held needlessly.
void CheckBothEnds(const MatchPlay& play, const std::array<std::unique_ptr<Machine>, 2>& machines) {
  for (const auto& machine : machines) {
    const Machine& m = *machine;
    SCOPED_TRACE("machine " + std::to_string(m.local));
    if (play.ends) {
      ASSERT_TRUE(m.ended) << "the match did not end";
      EXPECT_EQ(m.outcome, play.outcome);
      EXPECT_EQ(m.endFrame, play.Frames() - 1);
    } else {
      EXPECT_FALSE(m.ended) << "a match that goes on ended";
      EXPECT_EQ(m.engine.Confirmed(), play.Frames());
    }
    for (int k = 0; k < kCueKinds; ++k) {
      // Every cue of the straight match is heard, late at worst; a winner's only once.
      EXPECT_GE(m.heard[static_cast<size_t>(k)], play.cues[static_cast<size_t>(k)]) << "cue " << k;
    }
    for (const Cue win : {Cue::kLeftTowerWins, Cue::kRightTowerWins, Cue::kComputerWins}) {
      EXPECT_EQ(m.heard[static_cast<size_t>(win)], play.cues[static_cast<size_t>(win)]);
    }
    const RollbackStats& stats = m.engine.Stats();
    EXPECT_LE(stats.longestRollback, static_cast<uint32_t>(kMaxRollbackFrames));
    if (stats.rollbacks == 0 && play.ends) {
      EXPECT_EQ(m.heard, play.cues) << "nothing mispredicted: the cues as played straight";
    }
  }
}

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

class TwoMachines : public ::testing::TestWithParam<Case> {};

TEST_P(TwoMachines, EveryConfirmedFrameAsPlayedStraight) {
  const Case& c = GetParam();
  const MatchPlay play = ScriptedMatch(c.single, c.player1, c.player2);
  ASSERT_TRUE(play.ends);
  uint64_t confirmedChecked = 0;
  const auto machines = PlayOnline(play, c.link, c.late, confirmedChecked);
  CheckBothEnds(play, machines);
  EXPECT_GT(confirmedChecked, play.Frames());
  for (const auto& machine : machines) {
    const Machine& m = *machine;
    SCOPED_TRACE("machine " + std::to_string(m.local));
    const RollbackStats& stats = m.engine.Stats();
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
    std::printf(
        "[ %s machine %d ] %llu frames, %llu predicted, %llu rollbacks (%llu frames again, longest %u), %u "
        "ticks held, %llu ends held (%u ticks)\n",
        c.name, m.local, static_cast<unsigned long long>(stats.frames),
        static_cast<unsigned long long>(stats.predictedFrames), static_cast<unsigned long long>(stats.rollbacks),
        static_cast<unsigned long long>(stats.rerunFrames), stats.longestRollback, m.held,
        static_cast<unsigned long long>(stats.heldEnds), m.heldEnd);
  }
  if (c.endFoundLate) {
    const bool found = std::any_of(machines.begin(), machines.end(),
                                   [&](const auto& m) { return m->engine.Stats().frames > play.Frames(); });
    EXPECT_TRUE(found) << "no machine played the last frame first on a prediction that the match goes on";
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

// The committed replays' matches, real play on real devices, each played online on a jittery link
// and on one always 10 frames late.
TEST(ReplayedMatchesOnline, EveryConfirmedFrameAsRecorded) {
  for (const char* file : {"battle_both_firing.zrp", "single_won_and_lost.zrp", "single_long_rally.zrp"}) {
    SCOPED_TRACE(file);
    const std::vector<MatchPlay> matches = ReplayedMatches(file);
    ASSERT_FALSE(matches.empty());
    for (size_t n = 0; n < matches.size(); ++n) {
      SCOPED_TRACE("match " + std::to_string(n + 1));
      for (const auto& [link, late] : {std::pair{Link::kJitter, 8u}, std::pair{Link::kFixed, 10u}}) {
        uint64_t confirmedChecked = 0;
        const auto machines = PlayOnline(matches[n], link, late, confirmedChecked);
        CheckBothEnds(matches[n], machines);
        EXPECT_GE(confirmedChecked, matches[n].Frames() - kMaxRollbackFrames);
        for (const auto& m : machines) {
          std::printf("[ %s match %zu, %s %u, machine %d ] %u frames (%s), %llu rollbacks, %llu predicted\n", file,
                      n + 1, link == Link::kFixed ? "late" : "jitter to", late, m->local, matches[n].Frames(),
                      matches[n].ends ? "ends" : "goes on",
                      static_cast<unsigned long long>(m->engine.Stats().rollbacks),
                      static_cast<unsigned long long>(m->engine.Stats().predictedFrames));
        }
      }
    }
  }
}

// The bits a key set's row stands for; false when the row is not one a key set writes (a pad's
// analogue axis), which the online input cannot carry.
bool BitsOf(const PlayerRow& row, uint8_t& bits) {
  bits = 0;
  const int16_t x = row.values[AxisX];
  const int16_t y = row.values[AxisY];
  bits = static_cast<uint8_t>((x > 0 ? kRight : 0) | (x < 0 ? kLeft : 0) | (y > 0 ? kDown : 0) | (y < 0 ? kUp : 0) |
                              (row.values[Button1] != 0 ? kFire1 : 0) | (row.values[Button2] != 0 ? kFire2 : 0));
  return RowOf(bits) == row;
}

// Two machines over the lockstep session and the in-memory channel (its delay, jitter, loss,
// duplicates and reordering), the match played with rollback from the session's first frame with
// input on; every 16.7 ms of the virtual clock each machine plays a frame if it may.
struct OnlineMachine {
  OnlineMachine(net::Transport& transport, net::Role role)
      : session(transport, {.role = role, .gameVersion = "1", .askedDelay = static_cast<int>(kInputDelay)}, 0),
        online(session, role == net::Role::kHost ? 2 : 1, RowOf) {
    box.LoadSheets();
  }
  test::HeadlessProgram box;
  net::LockstepSession session;
  OnlineMatch online;
  MatchSession match;
  bool started = false;
  bool begun = false;
  uint32_t submittedAt = UINT32_MAX;
  double due = 0;
  bool ended = false;
  uint32_t endFrame = 0;
  MatchOutcome outcome = MatchOutcome::kRunning;
  std::array<int, kCueKinds> heard{};
};

struct OnlineCase {
  const char* name;
  net::LinkConditions link;
};

void PlayOverTheChannel(const MatchPlay& play, const OnlineCase& c) {
  SCOPED_TRACE(c.name);
  std::array<std::vector<uint8_t>, 3> bits;
  for (int p = 1; p <= 2; ++p) {
    for (const PlayerRow& row : play.rows[static_cast<size_t>(p)]) {
      uint8_t b = 0;
      ASSERT_TRUE(BitsOf(row, b)) << "player " << p << " is on a pad";
      bits[static_cast<size_t>(p)].push_back(b);
    }
  }
  net::MemoryChannel channel(3);
  channel.SetConditions(0, c.link);
  channel.SetConditions(1, c.link);
  std::array<std::unique_ptr<OnlineMachine>, 2> machines{
      std::make_unique<OnlineMachine>(channel.EndA(), net::Role::kHost),
      std::make_unique<OnlineMachine>(channel.EndB(), net::Role::kJoiner)};
  const uint32_t frames = play.Frames();
  // The session's first frames carry no input; the match starts after them.
  constexpr uint32_t kStart = kInputDelay;
  const auto own = [&](int player, uint32_t sessionFrame) {
    const std::vector<uint8_t>& b = bits[static_cast<size_t>(player)];
    return sessionFrame < kStart ? uint8_t{0} : b[std::min<size_t>(sessionFrame - kStart, b.size() - 1)];
  };
  uint64_t checked = 0;
  const auto done = [&](const OnlineMachine& m) {
    const RollbackMatch& e = m.online.Engine();
    return m.ended || (!play.ends && m.begun && e.Confirmed() >= frames && e.Frame() >= frames);
  };
  for (uint32_t now = 0; now < 600000; ++now) {
    channel.SetNow(now);
    for (size_t i = 0; i < 2; ++i) {
      OnlineMachine& m = *machines[i];
      const int player = static_cast<int>(i) + 1;
      m.session.Poll(now);
      ASSERT_NE(m.session.State(), net::SessionState::kEnded) << "machine " << player;
      if (!m.started) {
        if (!m.session.Started(now)) continue;
        m.started = true;
        m.due = now;
      }
      if (m.begun) m.online.Take();
      if (done(m) || now < m.due) continue;
      if (m.submittedAt != m.session.Frame()) {
        m.session.SubmitLocal(own(player, m.session.Frame() + kInputDelay), now);
        m.submittedAt = m.session.Frame();
      }
      if (!m.begun) {
        // The frames before the match, in lockstep.
        if (!m.session.Ready()) continue;
        m.session.Advance(now);
        m.due += 1000.0 / 60.0;
        if (m.session.Frame() == kStart) {
          m.match = play.start;
          m.online.Begin(m.match);
          m.begun = true;
        }
        continue;
      }
      if (!play.ends && m.online.Engine().Frame() >= frames) continue;
      if (!m.online.CanPlay()) continue;
      const uint32_t f = m.online.Engine().Frame();
      const std::vector<PlayerRow>& rows = play.rows[static_cast<size_t>(player)];
      PutRow(m.match.controls, player, rows[std::min<size_t>(f, rows.size() - 1)]);
      CueList cues;
      const MatchOutcome outcome = m.online.Play(m.match, m.box.program->graphics, cues, now);
      for (int k = 0; k < cues.count; ++k) ++m.heard[static_cast<size_t>(cues.cues[static_cast<size_t>(k)])];
      m.due += 1000.0 / 60.0;
      const RollbackMatch& e = m.online.Engine();
      for (uint32_t j = e.Confirmed() > 10 ? e.Confirmed() - 10 : 0; j < e.Confirmed(); ++j) {
        if (const MatchSession* after = e.ConfirmedAfter(j)) {
          ASSERT_TRUE(j < frames && SameTables(*after, play.after[j])) << "machine " << player << ", frame " << j;
          ++checked;
        }
      }
      if (outcome != MatchOutcome::kRunning) {
        m.ended = true;
        m.endFrame = e.Frame();
        m.outcome = outcome;
        EXPECT_TRUE(m.endFrame < frames && SameTables(m.match, play.after[m.endFrame])) << "machine " << player;
        // Both go on from the frame after the end, in lockstep again.
        EXPECT_EQ(m.session.Frame(), kStart + m.endFrame + 1);
      }
    }
    if (done(*machines[0]) && done(*machines[1])) break;
  }
  for (const auto& machine : machines) {
    const OnlineMachine& m = *machine;
    SCOPED_TRACE(m.session.Host() ? "host" : "joiner");
    if (play.ends) {
      ASSERT_TRUE(m.ended);
      EXPECT_EQ(m.outcome, play.outcome);
      EXPECT_EQ(m.endFrame, frames - 1);
    } else {
      EXPECT_GE(m.online.Engine().Confirmed(), frames);
    }
    for (int k = 0; k < kCueKinds; ++k) EXPECT_GE(m.heard[static_cast<size_t>(k)], play.cues[static_cast<size_t>(k)]);
    const RollbackStats& stats = m.online.Engine().Stats();
    std::printf("[ %s, %s ] %u frames (%s), %llu predicted, %llu rollbacks, longest %u, %llu ends held\n", c.name,
                m.session.Host() ? "host" : "joiner", frames, play.ends ? "ends" : "goes on",
                static_cast<unsigned long long>(stats.predictedFrames),
                static_cast<unsigned long long>(stats.rollbacks), stats.longestRollback,
                static_cast<unsigned long long>(stats.heldEnds));
    for (const Cue win : {Cue::kLeftTowerWins, Cue::kRightTowerWins, Cue::kComputerWins}) {
      EXPECT_EQ(m.heard[static_cast<size_t>(win)], play.cues[static_cast<size_t>(win)]);
    }
  }
  EXPECT_GE(checked, frames - kMaxRollbackFrames);
}

const OnlineCase kOnlineCases[] = {
    {"100ms_jitter_loss_5", {.delayMs = 50, .jitterMs = 20, .lossPercent = 5}},
    {"150ms_loss_10_duplicates", {.delayMs = 75, .jitterMs = 20, .lossPercent = 10, .duplicatePercent = 5}},
    {"20ms", {.delayMs = 10, .jitterMs = 3}},
};

// The committed replays' BATTLE and SINGLE matches, and a scripted one, played online with rollback
// over the lockstep session on the in-memory channel.
TEST(OnlineMatchOverTheChannel, BothMachinesPlayTheMatchAsItWasPlayed) {
  std::vector<MatchPlay> plays = ReplayedMatches("battle_both_firing.zrp");
  std::vector<MatchPlay> single = ReplayedMatches("single_won_and_lost.zrp");
  ASSERT_GE(single.size(), 2u);
  plays.push_back(single[0]);
  plays.push_back(single[1]);
  plays.push_back(ScriptedMatch(false, Play::kFlicker, Play::kFlicker));
  for (size_t n = 0; n < plays.size(); ++n) {
    SCOPED_TRACE("match " + std::to_string(n + 1));
    for (const OnlineCase& c : kOnlineCases) PlayOverTheChannel(plays[n], c);
  }
}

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
