// The program object: every subsystem's tables, owned in one place for the whole run, and the
// wiring that hands each screen the tables it uses. Tests build a fresh one over a headless host.
#pragma once

#include "core/random.h"
#include "game/frontend/front_end.h"
#include "game/match/match.h"
#include "game/match/match_session.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "pacing/frame_pacing.h"
#include "platform/host.h"
#include "sound/sound.h"

namespace zepa {

struct Program {
  explicit Program(Host& h) : host(h), pacing(h), graphics(h), input(h), sound(h, graphics) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // What the mode menu and the option screen work on.
  MenuTables Menus() { return {frontEnd, input, random, graphics, pacing, sound.Cues}; }
  // One match over the program's tables, as the mode menu starts it.
  void PlayMatch() {
    matchRunning = true;
    RunMatch(session, input, graphics, pacing, sound.Cues, matchFrames);
    matchRunning = false;  // a session that ends inside the match leaves it set
  }
  // The front end with the real match; never returns.
  void RunFrontEnd() {
    zepa::RunFrontEnd(Menus(), [this] { PlayMatch(); });
  }

  Host& host;
  // The match's tables, its frame locals, its copy of the input rows and the game's one generator,
  // as one value that a save copies whole.
  MatchSession session;
  Random& random = session.random;
  MatchState& match = session.state;
  FramePacer pacing;
  Graphics graphics;
  Input input;
  Sound sound;
  FrontEndState frontEnd;
  // Plays the match's frames in place of the plain way (a rollback, a check of one); not owned.
  MatchFrames* matchFrames = nullptr;
  bool matchRunning = false;
};

}  // namespace zepa
