// The rollback check: a recorded session played with every match frame rolled back and played
// again, against the frame as it was first played.
#pragma once

#include <cstdint>
#include <string>

namespace zepa {

struct SyncTestOptions {
  std::string replay;
  std::string assets;
  int rollback = 0;  // frames rolled back at each frame, 1..8; 0 cycles through 1..8
};

struct SyncTestResult {
  bool passed = false;
  std::string failure;       // the frame and table where the rolled-back run went astray, or the replay's fault
  uint64_t frames = 0;       // presented frames
  uint64_t matchFrames = 0;  // match frames rolled back
  uint64_t rerunFrames = 0;  // frames run again in all
  uint64_t matches = 0;
};

SyncTestResult RunSyncTest(const SyncTestOptions& options);

}  // namespace zepa
