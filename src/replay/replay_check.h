// Plays a replay headless as fast as it goes, checking every checkpoint against the game's tables,
// and says what the session held: its matches and who won them, hits, effects, device choices.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "replay/replay_format.h"
#include "replay/replay_host.h"

namespace zepa {

class HeadlessHost;
class Input;
struct MatchState;

// The game as the verifier plays it, handed in by the room that owns the program: a whole run on a
// host, the checksums of its tables, and the two tables the summary follows.
class ReplayGame {
 public:
  // The names of the tables the checksums cover, in their order.
  virtual std::span<const std::string_view> Tables() const = 0;
  // Runs the whole game on `host` over fresh tables and returns its exit status; `started` is called
  // once the tables exist, before start-up. The calls below read the tables of that run.
  virtual int Run(Host& host, const std::function<void()>& started) = 0;
  virtual ChecksumSource Checksums() = 0;
  virtual const MatchState& Match() const = 0;
  virtual const Input& Inputs() const = 0;
  // A match is being played.
  virtual bool MatchRunning() const = 0;

 protected:
  ~ReplayGame() = default;
};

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
using ReplayFrameHook = std::function<void(uint64_t frame, const HeadlessHost& host)>;
ReplayCheck CheckReplay(const Replay& replay, ReplayGame& game, const std::string& assetsFolder,
                        const ReplayFrameHook& afterFrame = {});

std::string Describe(const ReplayCheck& check);

// Records a headless session of `frames` frames into `path`, played by a script: the cursor to
// "BATTLE", both players firing, thrusting and moving, and a click on the last frame. For tests and
// measurements that need a recording of a chosen length. Returns the program's status, or -1 with
// `error` when the file cannot be written.
int RecordScriptedSession(const std::string& path, ReplayGame& game, const std::string& assetsFolder, uint64_t frames,
                          std::string& error);

}  // namespace zepa
