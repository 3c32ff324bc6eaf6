// The program as the replay room sees it: its checksums for the recording and replaying hosts, and
// the whole game for the verifier.
#pragma once

#include "app/program.h"
#include "replay/replay_check.h"

namespace zepa {

// The program's table checksums, in the order of kChecksumTables.
ChecksumSource ChecksumsOf(const Program& program);

// Each Run is RunGame over a fresh program, its match frames played by FRAMES where one is given.
class ProgramGame final : public ReplayGame {
 public:
  ProgramGame() = default;
  explicit ProgramGame(MatchFrames& frames) : frames_(&frames) {}
  std::span<const std::string_view> Tables() const override;
  int Run(Host& host, const std::function<void()>& started) override;
  ChecksumSource Checksums() override { return ChecksumsOf(*program_); }
  const MatchState& Match() const override { return program_->match; }
  const Input& Inputs() const override { return program_->input; }
  bool MatchRunning() const override { return program_->matchRunning; }

 private:
  MatchFrames* frames_ = nullptr;
  const Program* program_ = nullptr;  // the program of the run in progress
};

}  // namespace zepa
