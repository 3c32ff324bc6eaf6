// Writes a replay's checkpoints again from its recorded input, for when what the checksums cover
// changes and the format version with it. Nothing else in the file changes: the session is played
// headless without checking, the tables' checksums are taken at every checkpoint, and only those
// bytes and the version are replaced.
#pragma once

#include <cstdint>
#include <string>

namespace zepa {

struct CheckpointRewrite {
  uint64_t frames = 0;
  uint64_t checkpoints = 0;
  uint64_t changed = 0;  // checkpoints whose checksums differ from the old ones
};

// Rewrites `path` in place; false with `error` when it cannot be read, played or written. A file
// of the format just before this one is read as its layout is the same.
bool RewriteCheckpoints(const std::string& path, const std::string& assetsFolder, CheckpointRewrite& result,
                        std::string& error);

}  // namespace zepa
