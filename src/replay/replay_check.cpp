// Headless replay checking, and what a session held.
#include "replay/replay_check.h"

#include <cstdlib>

#include "game/match/match.h"
#include "headless/headless_host.h"
#include "input/input.h"
#include "input/keyboard_codes.h"

namespace zepa {

namespace {

// Follows the match tables from frame to frame. The tables outlive a match, so a match's last
// state stands until the next one is set up with three units above each base.
class MatchTracker {
 public:
  explicit MatchTracker(ReplayCheck& check) : check_(check) {}

  // A match was being played on the last frame shown.
  bool MatchRunning() const { return running_; }

  void OnFrame(const MatchState& match, const Input& input, bool matchRunning) {
    running_ = matchRunning;
    const int top1 = match.Players[1].topUnit;
    const int top2 = match.Players[2].topUnit;
    const bool fresh = top1 == 3 && top2 == 3 && (top1 != last1_ || top2 != last2_ || !inMatch_);
    const bool singleNow = input.PlayerDevice[2] == ComputerDevice;
    if (fresh && match.Players[1].ammo == 5 && match.Players[2].ammo == 5 && AllShotsIdle(match)) {
      Close(true);  // the last one ended before this one began
      check_.matches.push_back({singleNow, 0, 0});
      inMatch_ = true;
    }
    // Every hit starts an effect, which has aged once by the time the frame is shown.
    int effects = 0;
    int newEffects = 0;
    for (const Effect& e : match.Effects) {
      effects += e.active == kTrue ? 1 : 0;
      newEffects += e.active == kTrue && e.age == 1 ? 1 : 0;
    }
    if (inMatch_) {
      check_.matches.back().hits += newEffects;
      if (newEffects >= 2) ++check_.twoHitFrames;
    }
    if (effects > check_.mostEffects) check_.mostEffects = effects;
    if (input.PlayerDevice[1] != device1_ || input.PlayerDevice[2] != device2_) {
      // The computer's turn as player 2 in a single-player match is no choice of the players.
      if (!singleNow && !wasSingle_) ++check_.deviceChanges;
      device1_ = input.PlayerDevice[1];
      device2_ = input.PlayerDevice[2];
    }
    wasSingle_ = singleNow;
    last1_ = top1;
    last2_ = top2;
  }

  // The match's last state: the loser kept only its base, the winner all the rest. A match not
  // over has no winner, whatever its tables show (a last unit in the air leaves its tower at the
  // base alone too).
  void Close(bool over) {
    if (!inMatch_) return;
    MatchSummary& m = check_.matches.back();
    if (over && last1_ == 0 && last2_ == 6) m.winner = 2;
    if (over && last2_ == 0 && last1_ == 6) m.winner = 1;
    inMatch_ = false;
  }

 private:
  static bool AllShotsIdle(const MatchState& match) {
    for (int k = 1; k <= 2; ++k) {
      for (const Shot& s : match.Players[k].shots) {
        if (s.active == kTrue) return false;
      }
    }
    return true;
  }

  ReplayCheck& check_;
  bool inMatch_ = false;
  bool running_ = false;  // a match was being played on the last frame shown
  bool wasSingle_ = false;
  int last1_ = 0;
  int last2_ = 0;
  int16_t device1_ = KeySet1;
  int16_t device2_ = KeySet2;
};

}  // namespace

ReplayCheck CheckReplay(const Replay& replay, ReplayGame& game, const std::string& assetsFolder,
                        const ReplayFrameHook& afterFrame) {
  HeadlessHost host(assetsFolder);
  host.SetCaptureFrames(static_cast<bool>(afterFrame));
  ReplayingHost replaying(host, replay, ReplayingHost::Mode::kVerify);
  ReplayCheck check;
  MatchTracker tracker(check);
  check.status = game.Run(replaying, [&] {
    replaying.SetChecksumSource(game.Checksums());
    host.SetFrameHook([&](uint64_t frame) {
      tracker.OnFrame(game.Match(), game.Inputs(), game.MatchRunning());
      if (afterFrame) afterFrame(frame, host);
    });
  });
  tracker.Close(!tracker.MatchRunning());
  check.outcome = replaying.Result();
  return check;
}

std::string Describe(const ReplayCheck& check) {
  std::string text;
  for (const MatchSummary& m : check.matches) {
    text += m.single ? "SINGLE" : "BATTLE";
    text += m.winner == 0 ? " unfinished" : (m.winner == 1 ? " won by player 1" : " won by player 2");
    text += " (" + std::to_string(m.hits) + " hits); ";
  }
  text += "most effects " + std::to_string(check.mostEffects) + ", frames with two hits " +
          std::to_string(check.twoHitFrames) + ", device changes kept " + std::to_string(check.deviceChanges);
  return text;
}

int RecordScriptedSession(const std::string& path, ReplayGame& game, const std::string& assetsFolder, uint64_t frames,
                          std::string& error) {
  HeadlessHost host(assetsFolder);
  host.SetCaptureFrames(false);
  RecordingHost recording(host);
  if (!recording.Open(path, game.Tables(), error)) return -1;
  host.SetFrameHook([&](uint64_t frame) {
    HeadlessInput& keys = host.Keys();
    keys.SetKey(DIK_DOWN, frame == 5);
    keys.SetKey(DIK_SLASH, frame == 40 || (frame > 60 && frame % 7 == 0));
    keys.SetKey(DIK_X, frame > 60 && frame % 11 == 0);
    keys.SetKey(DIK_Z, frame > 60 && frame % 90 < 20);
    keys.SetKey(DIK_UP, frame > 60 && frame % 50 == 0);
    if (frame == frames) host.QueueClick();
  });
  return game.Run(recording, [&] { recording.SetChecksumSource(game.Checksums()); });
}

}  // namespace zepa
