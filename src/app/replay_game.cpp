// The program handed to the replay room.
#include "app/replay_game.h"

#include "app/form1.h"
#include "app/state_checksum.h"

namespace zepa {

// Gives the replay room a live program's checksums, recomputed per call, and runs whole games.
ChecksumSource ChecksumsOf(const Program& program) {
  return [&program, sums = StateChecksums{}]() mutable -> std::span<const uint64_t> {
    sums = ComputeChecksums(program);
    // The span views the closure's own array, which the next call overwrites.
    return sums;
  };
}

std::span<const std::string_view> ProgramGame::Tables() const { return kChecksumTables; }

int ProgramGame::Run(Host& host, const std::function<void()>& started) {
  return RunGame(host, [&](Program& program) {
    // Set before `started`, as Checksums() and Match() dereference it.
    program_ = &program;
    program.matchFrames = frames_;
    if (started) started();
  });
}

}  // namespace zepa
