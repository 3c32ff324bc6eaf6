// Checksums of the game's tables, one per subsystem, as replays record them every 60 frames. The
// values are fed field by field in a fixed order, so padding and layout never count, and a field
// that a refactoring renames keeps its checksum.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zepa {

struct MatchSession;
struct Program;

inline constexpr std::array<std::string_view, 5> kChecksumTables = {"input", "frontEnd", "match", "random", "sound"};
using StateChecksums = std::array<uint64_t, kChecksumTables.size()>;

StateChecksums ComputeChecksums(const Program& program);
// Inside a match with rollback, as a straight run would have them after a confirmed frame: the
// session after it, the input table with that frame's rows (each player's key set from the player's
// input bits, by player number 1 and 2, the computer's row from the session), the other tables as
// they stand, which a match does not change.
StateChecksums ComputeChecksums(const Program& program, const MatchSession& confirmed,
                                const std::array<uint8_t, 3>& playerBits);

}  // namespace zepa
