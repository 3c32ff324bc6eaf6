// Whole frames of the game rendered by the in-memory host with the real pictures: the mode menu,
// the option screen, the busiest match frame, and the computer's busiest turn. Each also fails if
// its frames allocate any memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "allocation_count.h"
#include "bench_world.h"
#include "game/frontend/front_end.h"
#include "game/frontend/option_screen.h"
#include "rollback/rollback_match.h"

namespace zepa::bench {
namespace {

// Counts the heap allocations made while a benchmark's frames run; a frame must make none.
class NoAllocations {
 public:
  explicit NoAllocations(benchmark::State& state) : state_(state), before_(Allocations()) {}
  ~NoAllocations() {
    const uint64_t made = Allocations() - before_;
    if (made != 0) state_.SkipWithError(("frames allocated memory " + std::to_string(made) + " times").c_str());
  }
  NoAllocations(const NoAllocations&) = delete;
  NoAllocations& operator=(const NoAllocations&) = delete;

 private:
  benchmark::State& state_;
  uint64_t before_;
};

void MenuFrame(benchmark::State& state) {
  BenchGame game;
  Program& p = game.program;
  const MenuTables menus = p.Menus();
  const MatchRunner noMatch = [] {};  // no key is held, so no item is ever chosen
  const NoAllocations none(state);
  for (auto _ : state) {
    ModeMenuFrame(menus, noMatch);
    benchmark::DoNotOptimize(p.graphics.BackBuffer().Pixels());
  }
}
BENCHMARK(MenuFrame)->Name("frame/menu")->Unit(benchmark::kMicrosecond);

void OptionFrame(benchmark::State& state) {
  BenchGame game;
  Program& p = game.program;
  p.frontEnd.PendingDevice1 = p.input.PlayerDevice[1];
  p.frontEnd.PendingDevice2 = p.input.PlayerDevice[2];
  const MenuTables menus = p.Menus();
  const NoAllocations none(state);
  for (auto _ : state) {
    if (OptionScreenFrame(menus)) state.SkipWithError("the option screen closed with no key held");
    benchmark::DoNotOptimize(p.graphics.BackBuffer().Pixels());
  }
}
BENCHMARK(OptionFrame)->Name("frame/option")->Unit(benchmark::kMicrosecond);

// The same frame every time: the session is put back before each one (a copy of a few
// kilobytes, timed with the frame, far below its cost).
void MatchFrame(benchmark::State& state) {
  BenchGame game;
  Program& p = game.program;
  SetUpBusiestMatch(p, static_cast<int>(state.range(0)));
  const MatchSession saved = p.session;
  const NoAllocations none(state);
  for (auto _ : state) {
    p.session = saved;
    if (!RunMatchFrame(p.session, p.input, p.graphics, p.pacing, p.sound.Cues))
      state.SkipWithError("the busiest frame ended the match");
    benchmark::DoNotOptimize(p.graphics.BackBuffer().Pixels());
  }
}
BENCHMARK(MatchFrame)->Name("frame/match/computer_units")->Arg(7)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a rollback pays: saving the session, putting it back, and running the frames since again,
// the rules and the whole picture of each (background included; nothing presented), from the
// busiest frame on. Target: 8 frames well under 4 ms.
void SessionSave(benchmark::State& state) {
  BenchGame game;
  SetUpBusiestMatch(game.program, 7);
  const NoAllocations none(state);
  for (auto _ : state) {
    MatchSession saved = game.program.session;
    benchmark::DoNotOptimize(saved);
  }
}
BENCHMARK(SessionSave)->Name("session/save")->Unit(benchmark::kMicrosecond);

void SessionRestore(benchmark::State& state) {
  BenchGame game;
  Program& p = game.program;
  SetUpBusiestMatch(p, 7);
  MatchSession saved = p.session;
  const NoAllocations none(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(saved);
    p.session = saved;
    benchmark::DoNotOptimize(p.session);
  }
}
BENCHMARK(SessionRestore)->Name("session/restore")->Unit(benchmark::kMicrosecond);

void SessionRerun(benchmark::State& state) {
  BenchGame game;
  Program& p = game.program;
  SetUpBusiestMatch(p, 7);
  const MatchSession saved = p.session;
  const int frames = static_cast<int>(state.range(0));
  CueList cues;
  const NoAllocations none(state);
  for (auto _ : state) {
    p.session = saved;
    for (int f = 0; f < frames; ++f) {
      cues.count = 0;
      p.graphics.BlitBackground();
      p.graphics.BlitBackgroundFast();
      MatchStep step = MatchRules(p.session, cues);
      if (step.outcome != MatchOutcome::kRunning) state.SkipWithError("the busiest frames ended the match");
      DrawMatch(p.graphics, p.session.state, step.picture);
    }
    benchmark::DoNotOptimize(p.graphics.BackBuffer().Pixels());
  }
}
BENCHMARK(SessionRerun)->Name("session/restore_and_rerun_frames")->Arg(8)->Unit(benchmark::kMicrosecond);

// A frame of an online match with rollback after a wrong prediction found 8 frames late: the 8
// frames since played again from their kept sessions (rules only), then the frame itself, rules
// and whole picture. The 8 frames before it are played on predictions first, untimed. Player 1's
// row is the predicted one; its real rows hold the stick down. Target: well under 4 ms.
void RollbackFrame(benchmark::State& state) {
  BenchGame game;
  Program& p = game.program;
  SetUpBusiestMatch(p, 7);
  const MatchSession saved = p.session;
  const uint32_t back = static_cast<uint32_t>(state.range(0));
  RollbackMatch engine(1);
  PlayerRow real;
  real.values[AxisY] = 1;
  CueList cues;
  const NoAllocations none(state);
  for (auto _ : state) {
    state.PauseTiming();
    p.session = saved;
    engine.Begin(p.session);
    for (uint32_t f = 0; f < back; ++f) {
      cues.count = 0;
      p.session.controls = saved.controls;
      if (engine.Play(p.session, p.graphics, cues) != MatchOutcome::kRunning) state.SkipWithError("the match ended");
    }
    for (uint32_t f = 0; f < back; ++f) engine.Arrived(f, real);
    cues.count = 0;
    p.session.controls = saved.controls;
    state.ResumeTiming();
    p.graphics.BlitBackground();
    p.graphics.BlitBackgroundFast();
    if (engine.Play(p.session, p.graphics, cues) != MatchOutcome::kRunning) state.SkipWithError("the match ended");
    benchmark::DoNotOptimize(p.graphics.BackBuffer().Pixels());
  }
  if (engine.Stats().longestRollback != back) state.SkipWithError("the frames were not played again");
}
BENCHMARK(RollbackFrame)->Name("rollback/frame_after_wrong_prediction")->Arg(8)->Arg(1)->Unit(benchmark::kMicrosecond);

// The computer's turn with ten of player 1's shots in flight and seven units to score.
void ComputerTurn(benchmark::State& state) {
  BenchGame game;
  Program& p = game.program;
  SetUpBusiestMatch(p, 7);
  const MatchSession saved = p.session;
  const NoAllocations none(state);
  for (auto _ : state) {
    p.session = saved;
    ComputerStep(p.match, p.session.controls.InputState[ComputerDevice], p.random, p.session.frame.AiReleaseCounter);
    benchmark::DoNotOptimize(p.match.ScanGrid);
  }
}
BENCHMARK(ComputerTurn)->Name("threat_scan/step_10_shots_7_units")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zepa::bench
