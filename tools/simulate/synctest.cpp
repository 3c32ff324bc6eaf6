// Every match frame is first played straight, then the session is rolled back N frames and those
// frames are played again from their saved sessions with the same controls through the rewind the
// online game uses; the frame presented, the session the game goes on with and the cues heard are
// the rolled-back run's. Each must equal the straight frame's; the replay's own checkpoints then
// show that the whole session still plays as recorded.
#include "synctest.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "headless/headless_host.h"
#include "replay/replay_check.h"
#include "rollback/match_rewind.h"

namespace zepa {

namespace {

// Thrown through the game, past its own report of errors, to the check.
struct SyncBroken {
  std::string message;
};

uint64_t PixelHash(const Graphics& graphics) {
  const DrawSurface& back = graphics.BackBuffer();
  uint64_t hash = 0xCBF29CE484222325u;
  for (int y = 0; y < back.Height(); ++y) {
    const uint16_t* row = back.Pixels() + static_cast<ptrdiff_t>(y) * back.Pitch();
    for (int x = 0; x < back.Width(); ++x) hash = (hash ^ row[x]) * 0x100000001B3u;
  }
  return hash;
}

// The first of the session's tables that differs, by name; empty when none does.
std::string DifferingTable(const MatchSession& got, const MatchSession& want) {
  if (!(got.state == want.state)) return "match";
  if (!(got.frame == want.frame)) return "frame locals";
  if (!(got.controls == want.controls)) return "input rows";
  if (!(got.random == want.random)) return "random";
  return {};
}

class SyncTestFrames final : public MatchFrames {
 public:
  SyncTestFrames(int rollback, const uint64_t& presented) : rollback_(rollback), presented_(presented) {}

  void Begin(const MatchSession&) override {
    rewind_.Start();
    frame_ = 0;
    ++matches_;
  }

  MatchOutcome Play(MatchSession& session, Graphics& graphics, CueList& cues) override {
    const uint32_t f = frame_++;
    rewind_.Save(f, session);
    const int16_t before = cues.count;
    MatchStep straight = MatchRules(session, cues);
    rewind_.Heard(f, cues.cues.data() + before, cues.count - before);
    const std::vector<Cue> heard(cues.cues.begin() + before, cues.cues.begin() + cues.count);
    uint64_t pixels = 0;
    if (straight.outcome == MatchOutcome::kRunning) {
      DrawMatch(graphics, session.state, straight.picture);
      pixels = PixelHash(graphics);
    }
    const MatchSession want = session;

    const uint32_t back = std::min<uint32_t>(static_cast<uint32_t>(Rollback(f)), f + 1);
    Rerun rerun = rewind_.Replay(session, f + 1 - back, f, cues);
    // The end stands: its cues not heard yet are heard now, as the online game does.
    for (int i = 0; i < rerun.endCues.count; ++i) cues.Post(rerun.endCues.cues[static_cast<size_t>(i)]);
    ++matchFrames_;
    rerunFrames_ += back;
    const auto broken = [&](const std::string& what) {
      char where[160];
      std::snprintf(where, sizeof where, "frame %llu (match %llu, its frame %u, rolled back %u): ",
                    static_cast<unsigned long long>(presented_ + 1), static_cast<unsigned long long>(matches_), f + 1,
                    back);
      throw SyncBroken{where + what};
    };
    if (rerun.frame != f || rerun.step.outcome != straight.outcome) broken("the match ends on another frame");
    if (const std::string table = DifferingTable(session, want); !table.empty())
      broken("table \"" + table + "\" differs");
    if (!std::equal(heard.begin(), heard.end(), cues.cues.begin() + before, cues.cues.begin() + cues.count)) {
      broken("the cues differ (" + std::to_string(heard.size()) + " heard straight, " +
             std::to_string(cues.count - before) + " after the rollback)");
    }
    if (straight.outcome == MatchOutcome::kRunning) {
      graphics.BlitBackground();
      graphics.BlitBackgroundFast();
      DrawMatch(graphics, session.state, rerun.step.picture);
      if (PixelHash(graphics) != pixels) broken("the picture differs");
    }
    return rerun.step.outcome;
  }

  uint64_t Matches() const { return matches_; }
  uint64_t MatchFrames() const { return matchFrames_; }
  uint64_t RerunFrames() const { return rerunFrames_; }

 private:
  int Rollback(uint32_t f) const { return rollback_ != 0 ? rollback_ : static_cast<int>(f % kMaxRollbackFrames) + 1; }

  int rollback_;
  const uint64_t& presented_;  // frames presented so far
  MatchRewind rewind_;
  uint32_t frame_ = 0;
  uint64_t matches_ = 0;
  uint64_t matchFrames_ = 0;
  uint64_t rerunFrames_ = 0;
};

}  // namespace

SyncTestResult RunSyncTest(const SyncTestOptions& options) {
  SyncTestResult result;
  Replay replay;
  if (!LoadReplay(options.replay, kChecksumTables, replay, result.failure)) return result;
  uint64_t presented = 0;
  SyncTestFrames frames(options.rollback, presented);
  ProgramGame game(frames);
  std::string broken;
  ReplayCheck check;
  try {
    check = CheckReplay(replay, game, options.assets, [&](uint64_t frame, const HeadlessHost&) { presented = frame; });
  } catch (const SyncBroken& error) {
    broken = error.message;
  }
  result.frames = presented;
  result.matches = frames.Matches();
  result.matchFrames = frames.MatchFrames();
  result.rerunFrames = frames.RerunFrames();
  if (!broken.empty()) {
    result.failure = broken;
    return result;
  }
  if (!check.Passed()) {
    result.failure = "out of step with the recording at " + check.outcome.desync;
    return result;
  }
  result.passed = true;
  return result;
}

}  // namespace zepa
