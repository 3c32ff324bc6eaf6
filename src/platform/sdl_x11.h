// What the SDL host needs of the display before it opens a window: a real display, not SDL's
// invisible stand-ins unless they were asked for by name, and the failures of Xlib reported as the
// game's own error report rather than Xlib's text.
#pragma once

struct SDL_Window;

namespace zepa {

// Routes X protocol errors and a lost X connection to the game's error report: a line on standard
// error and status 1. Called before SDL opens the display, so that SDL's own handlers, which pass
// on what they do not handle themselves, pass it on to these.
void InstallXErrorHandlers();

// Throws PlatformError "cannot open the display" when SDL fell back to a driver that shows nothing
// (offscreen, dummy) without being asked for it by name in SDL_VIDEODRIVER.
void RequireVisibleVideoDriver();

// Whether the X server showing the window offers OpenGL a direct path to a graphics device (DRI2,
// DRI3 or NVIDIA's own GLX). One round trip per extension, no OpenGL library loaded. True when the
// window is not on X11.
bool XServerRendersDirectly(SDL_Window* window);

}  // namespace zepa
