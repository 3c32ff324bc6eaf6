// Plays a replay headless as fast as it goes, checking every checkpoint against the game's tables,
// and says what the session held: its matches and who won them, hits, effects, device choices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/replay_format.h"
#include "app/replay_host.h"

namespace zepa {

class HeadlessHost;
struct Program;

struct MatchSummary {
  bool single = false;  // the computer played the right-hand tower
  int winner = 0;       // 1 or 2; 0 when the session ended before the match did
  int hits = 0;
};

struct ReplayCheck {
  ReplayingHost::Outcome outcome;
  int status = 0;  // the status the replayed program ended with
  std::vector<MatchSummary> matches;
  int mostEffects = 0;    // the most hit effects alive in one frame
  int twoHitFrames = 0;   // frames in which two units changed towers
  int deviceChanges = 0;  // players' device choices the option screen kept ("OK")
  bool Passed() const { return outcome.desync.empty() && status != ReplayingHost::kDesyncStatus; }
};

// `afterFrame` runs after every presented frame (frame numbers from 1), for a caller that wants
// pictures; frames are captured only when it is given.
using ReplayFrameHook = std::function<void(uint64_t frame, const HeadlessHost& host, const Program& program)>;
ReplayCheck CheckReplay(const Replay& replay, const std::string& assetsFolder, const ReplayFrameHook& afterFrame = {});

std::string Describe(const ReplayCheck& check);

// Records a headless session of `frames` frames into `path`, played by a script: the cursor to
// "BATTLE", both players firing, thrusting and moving, and a click on the last frame. For tests and
// measurements that need a recording of a chosen length. Returns the program's status, or -1 with
// `error` when the file cannot be written.
int RecordScriptedSession(const std::string& path, const std::string& assetsFolder, uint64_t frames,
                          std::string& error);

}  // namespace zepa
