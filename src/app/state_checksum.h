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
// Inside a match with rollback: the match and the generator of a confirmed frame's session, the
// other tables as they stand, the input table aside (it holds the predicted reads; the match's
// own rows are in the session).
StateChecksums ComputeChecksums(const Program& program, const MatchSession& confirmed);

}  // namespace zepa
