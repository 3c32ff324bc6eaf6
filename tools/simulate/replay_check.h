// Plays a replay headless as fast as it goes, checking every checkpoint against the game's tables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/replay_format.h"
#include "app/replay_host.h"

namespace zepa {

class HeadlessHost;

struct ReplayCheck {
  ReplayingHost::Outcome outcome;
  int status = 0;  // the status the replayed program ended with
  bool Passed() const { return outcome.desync.empty() && status != ReplayingHost::kDesyncStatus; }
};

// `afterFrame` runs after every presented frame (frame numbers from 1), for a caller that wants
// pictures; frames are captured only when it is given.
ReplayCheck CheckReplay(const Replay& replay, const std::string& assetsFolder,
                        const std::function<void(uint64_t frame, const HeadlessHost& host)>& afterFrame = {});

}  // namespace zepa
