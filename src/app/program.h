// The program object: every subsystem's tables, owned in one place for the whole run. Tests build
// a fresh one over a headless host.
#pragma once

#include "game/frontend/front_end.h"
#include "game/match/match.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "pacing/frame_pacing.h"
#include "platform/host.h"
#include "platform/random.h"
#include "sound/sound.h"

namespace zepa {

struct Program {
  explicit Program(Host& h) : host(h), pacing(h), graphics(h), input(h), sound(h, graphics) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Host& host;
  Random random;
  FramePacer pacing;
  Graphics graphics;
  Input input;
  Sound sound;
  FrontEndState frontEnd;
  MatchState match;
};

}  // namespace zepa
