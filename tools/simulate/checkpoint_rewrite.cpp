// Checkpoints written again from a replay's recorded input.
#include "checkpoint_rewrite.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "app/replay_format.h"
#include "app/replay_host.h"
#include "platform/headless_host.h"

namespace zepa {

namespace {

constexpr size_t kVersionAt = sizeof(kReplayMagic);

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t block[65536];
  for (size_t n = 0; (n = std::fread(block, 1, sizeof block, file)) > 0 && bytes.size() <= kReplayMaxBytes;)
    bytes.insert(bytes.end(), block, block + n);
  std::fclose(file);
  return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Where each checkpoint record lies: its tag and its old checksums, in order, each found after the
// one before. Sixty-four bits per table make a false match out of the question.
bool FindCheckpoints(const std::vector<uint8_t>& bytes, const Replay& replay, std::vector<size_t>& at) {
  const size_t tables = replay.tableNames.size();
  std::vector<uint8_t> pattern(1 + 8 * tables);
  size_t from = 0;
  for (size_t c = 0; c * tables < replay.checksums.size(); ++c) {
    pattern[0] = static_cast<uint8_t>(ReplayTag::kCheckpoint);
    for (size_t t = 0; t < tables; ++t) {
      const uint64_t v = replay.checksums[c * tables + t];
      for (int i = 0; i < 8; ++i) pattern[1 + 8 * t + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    const auto found =
        std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), pattern.begin(), pattern.end());
    if (found == bytes.end()) return false;
    at.push_back(static_cast<size_t>(found - bytes.begin()));
    from = at.back() + pattern.size();
  }
  return true;
}

}  // namespace

bool RewriteCheckpoints(const std::string& path, const std::string& assetsFolder, CheckpointRewrite& result,
                        std::string& error) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  if (bytes.size() < kVersionAt + 2) {
    error = path + ": cannot be read, or is no replay";
    return false;
  }
  const uint16_t version = static_cast<uint16_t>(bytes[kVersionAt] | (bytes[kVersionAt + 1] << 8));
  if (version + 1 == kReplayFormatVersion) {
    bytes[kVersionAt] = static_cast<uint8_t>(kReplayFormatVersion & 0xFF);
    bytes[kVersionAt + 1] = static_cast<uint8_t>(kReplayFormatVersion >> 8);
  }
  Replay replay;
  if (!ParseReplay(bytes, replay, error)) {
    error = path + ": " + error;
    return false;
  }
  std::vector<size_t> at;
  if (!FindCheckpoints(bytes, replay, at)) {
    error = path + ": a checkpoint could not be found in the bytes";
    return false;
  }

  // Played as it was recorded, nothing checked; the checksums are taken where the recording took
  // them, as each interval-th frame is presented.
  HeadlessHost host(assetsFolder);
  host.SetCaptureFrames(false);
  ReplayingHost replaying(host, replay, ReplayingHost::Mode::kVerify);
  std::vector<StateChecksums> sums;
  RunGame(replaying, [&](Program& program) {
    host.SetFrameHook([&](uint64_t frame) {
      if (frame % replay.checkpointInterval == 0) sums.push_back(ComputeChecksums(program));
    });
  });
  const ReplayingHost::Outcome& outcome = replaying.Result();
  // A recording cut short plays as far as it goes; one cut right after a checkpoint's frame lacks
  // that checkpoint, and keeps lacking it.
  if (!outcome.desync.empty() || sums.size() < at.size()) {
    error = path + ": the session did not play back as recorded (" + outcome.desync + ")";
    return false;
  }

  const size_t tables = replay.tableNames.size();
  for (size_t c = 0; c < at.size(); ++c) {
    bool differs = false;
    for (size_t t = 0; t < tables; ++t) {
      size_t ours = 0;
      while (ours < kChecksumTables.size() && kChecksumTables[ours] != replay.tableNames[t]) ++ours;
      if (ours == kChecksumTables.size()) {
        error = path + ": the table " + replay.tableNames[t] + " is not the game's";
        return false;
      }
      differs = differs || sums[c][ours] != replay.checksums[c * tables + t];
      PutU64(bytes, at[c] + 1 + 8 * t, sums[c][ours]);
    }
    result.changed += differs ? 1 : 0;
  }
  result.frames = outcome.frames;
  result.checkpoints = at.size();
  if (!WriteBytes(path, bytes)) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace zepa
