// The game as the benchmarks drive it: a program over the in-memory host reading the real
// pictures, and the busiest moments of a match set up by hand.
#pragma once

#include <cstdint>

#include "app/program.h"
#include "game/match/match_steps.h"
#include "headless/headless_host.h"

namespace zepa::bench {

// A program with the real chr.bmp and back.bmp loaded and both players on the two key sets, as
// start-up leaves it. Presented frames are not kept: the real host hands them to the window.
class BenchGame {
 public:
  BenchGame();
  BenchGame(const BenchGame&) = delete;
  BenchGame& operator=(const BenchGame&) = delete;

  HeadlessHost host;
  Program program;
};

// The hit-effect age (as stored before a frame ages it) whose particles cover the most pixels.
int16_t MostPixelsAge();

// The busiest match frame: the computer's tower with `computerUnits` units (7 or 1) and player
// 1's with the rest of the 8, ten shots of each player in flight clear of the towers, every
// spawnable effect active at MostPixelsAge, all of them wholly on the screen.
// The match session and the program's input tables agree, as they do after a frame's input step.
void SetUpBusiestMatch(Program& program, int computerUnits);

}  // namespace zepa::bench
