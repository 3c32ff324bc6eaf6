// The front end.
#include "game/frontend/front_end.h"

#include "app/program.h"

namespace zepa {

void RunFrontEnd(Program& p) {
  for (;;) {
    p.graphics.BlitBackground();
    p.input.PollJoysticks();
    p.input.ReadKeyboard();
    p.graphics.FlipFrame();
    p.pacing.WaitFrame(10);
  }
}

}  // namespace zepa
