// Two headless programs playing online against each other in one test process: each runs in a
// thread of its own, but only one runs at a time, and always the one whose virtual clock is due
// first, so every run is the same. They meet over the in-memory channel.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/net_host.h"
#include "app/state_checksum.h"
#include "headless/headless_host.h"
#include "net/lockstep_session.h"
#include "net/memory_channel.h"

namespace zepa::test {

// One machine's keyboard: a state byte array per read, then nothing held.
using KeyScript = std::vector<std::array<uint8_t, 256>>;

struct MachineResult {
  int status = -1;
  std::vector<std::string> errors;
  uint64_t frames = 0;
  uint64_t notices = 0;
  int delay = 0;
  uint32_t endedAtMs = 0;
  // The checkpoints this machine took: frame and checksums.
  std::vector<std::pair<uint32_t, StateChecksums>> checkpoints;
  uint64_t rollbackMatches = 0;
  RollbackStats rollback;
};

struct MachinePlan {
  KeyScript keys;
  // After the script: close the window (the player leaves) or keep holding nothing.
  bool closeAfterScript = true;
  // Stop dead at this virtual time (a machine that froze or was killed): it sends nothing more.
  uint32_t freezeAtMs = UINT32_MAX;
  // A click on the window at this virtual time.
  uint32_t clickAtMs = UINT32_MAX;
  std::string recordFile;
  int askedDelay = 0;
  // From this frame on this machine's checksum of one table is wrong, as a game that went its own
  // way would compute it; 0 for never.
  uint64_t skewChecksumFromFrame = 0;
  // Matches played with rollback at this input delay; 0 for lockstep.
  int rollbackDelay = 0;
  // A machine starved of its processor: after this share of its frames (in percent) it is not run
  // for up to stallMs more, drawn from stallSeed.
  int stallPercent = 0;
  uint32_t stallMs = 0;
  uint32_t stallSeed = 1;
};

class TwoMachines {
 public:
  TwoMachines(uint64_t seed, std::string assetsFolder) : channel_(seed), assets_(std::move(assetsFolder)) {}
  net::MemoryChannel& Channel() { return channel_; }

  // Plays both machines to their end, or until `limitMs` of virtual time passed.
  std::array<MachineResult, 2> Play(const MachinePlan& host, const MachinePlan& joiner, uint32_t limitMs);

  // The scheduler's primitives, for the machines' hosts.
  uint32_t Now() const { return static_cast<uint32_t>(nowUs_ / 1000); }
  // Gives the other machine its turn until this one is due again, `us` microseconds from now.
  void Sleep(int side, uint64_t us);

 private:
  void Run(int side, const MachinePlan& plan, uint32_t limitMs, MachineResult& result);
  void PassOn(std::unique_lock<std::mutex>& lock);
  void Finish(int side);

  net::MemoryChannel channel_;
  std::string assets_;
  std::mutex mutex_;
  std::condition_variable turnChanged_;
  uint64_t nowUs_ = 0;
  int turn_ = 0;
  std::array<uint64_t, 2> wakeUs_{};
  std::array<bool, 2> done_{};
};

// The keyboard reads of a recorded session, as the game read them.
KeyScript KeyboardReads(const std::string& replayFile);
// Only the keys of one key set (1 or 2) of every read.
KeyScript OnlyKeySet(const KeyScript& script, int keySet);

}  // namespace zepa::test
