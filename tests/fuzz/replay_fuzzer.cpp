// libFuzzer target for replay files: arbitrary bytes go through the replay reader, and whatever it
// accepts is played headless through the whole game, where the replaying host must end the run
// cleanly (in step, out of step, or with the recording used up). A crash, an out-of-bounds access,
// a hang or an allocation past the fuzzer's limit is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "replay/replay_check.h"
#include "replay/replay_format.h"

namespace {
// Long replays are read in full but played only this far, so that each input takes milliseconds.
constexpr uint64_t kMostFramesPlayed = 600;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zepa::Replay replay;
  std::string error;
  if (!zepa::ParseReplay(std::vector<uint8_t>(data, data + size), zepa::kChecksumTables, replay, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (replay.frames > kMostFramesPlayed) return 0;
  zepa::ProgramGame game;
  zepa::CheckReplay(replay, game, ZEPA_FUZZ_ASSETS);
  return 0;
}
