// Checkpoints written again from a replay's recorded input.
#include "checkpoint_rewrite.h"

#include <cstdio>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "app/state_checksum.h"
#include "headless/headless_host.h"
#include "replay/replay_format.h"
#include "replay/replay_host.h"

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
  if (!ParseReplay(bytes, kChecksumTables, replay, error)) {
    error = path + ": " + error;
    return false;
  }

  // Where each checkpoint record starts, and its checksums as they were.
  std::vector<size_t> at;
  std::vector<uint64_t> old;
  ReplayCursor cursor(replay);
  for (ReplayRecord record; !cursor.AtEnd();) {
    const size_t pos = cursor.Pos();
    if (!cursor.Next(record)) break;
    if (record.tag != ReplayTag::kCheckpoint) continue;
    at.push_back(pos);
    for (size_t t = 0; t < replay.tableNames.size(); ++t) old.push_back(cursor.Checksum(t));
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

  // The replay's tables by their place among the game's.
  const size_t tables = replay.tableNames.size();
  for (size_t c = 0; c < at.size(); ++c) {
    bool differs = false;
    for (size_t t = 0; t < tables; ++t) {
      const uint64_t sum = sums[c][replay.tableSlots[t]];
      differs = differs || sum != old[c * tables + t];
      for (int i = 0; i < 8; ++i)
        replay.bytes[at[c] + 1 + 8 * t + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));
    }
    result.changed += differs ? 1 : 0;
  }
  result.frames = outcome.frames;
  result.checkpoints = at.size();
  if (!WriteBytes(path, replay.bytes)) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace zepa
