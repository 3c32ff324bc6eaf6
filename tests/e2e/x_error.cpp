// Makes a request the X server must refuse (mapping a window that does not exist) with the
// platform layer's X error handlers installed: the program must end with the game's own report
// and status 1, not with Xlib's text. Run by the e2e case x_error under Xvfb.
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/sdl_x11.h"

int main() {
  zepa::InstallXErrorHandlers();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_error: no X display\n");
    return 2;
  }
  XMapWindow(display, static_cast<Window>(0x1FFFFFF));
  XSync(display, False);
  std::fprintf(stderr, "x_error: the refused request went unreported\n");
  return 3;
}
