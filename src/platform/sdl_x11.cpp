// The display checks and Xlib's error handlers of the SDL host.
#include "platform/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/platform_error.h"

#ifdef ZEPA_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace zepa {

namespace {

// SDL's drivers that show nothing: used only when the player or a test names them.
bool IsInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool NamedInEnvironment(std::string_view driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (wanted == nullptr) return false;
  std::string_view list(wanted);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == driver) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

#ifdef ZEPA_HAVE_X11
// Both handlers run inside Xlib with its lock held: they write the report and end the process at
// once, without unwinding through Xlib or running exit handlers that might call back into it.
[[noreturn]] void EndWithReport(const std::string& text) {
  const std::string line = "zepa: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  _exit(1);
}

int OnXError(Display* display, XErrorEvent* event) {
  char reason[256] = "";
  XGetErrorText(display, event->error_code, reason, sizeof reason);
  char request[256] = "";
  const std::string code = std::to_string(event->request_code);
  XGetErrorDatabaseText(display, "XRequest", code.c_str(), code.c_str(), request, sizeof request);
  EndWithReport(std::string("the X server refused a request: ") + reason + " (request " + request + ")");
}

int OnXIoError(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : "";
  EndWithReport(std::string("lost the connection to the X server") + (name[0] != '\0' ? " at " : "") + name);
}
#endif

}  // namespace

void InstallXErrorHandlers() {
#ifdef ZEPA_HAVE_X11
  // A write to a server that has gone would otherwise end the process by SIGPIPE, silently,
  // before Xlib sees the lost connection and calls its handler. Left alone if already set.
  struct sigaction pipe {};
  if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) {
    pipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &pipe, nullptr);
  }
  XSetErrorHandler(&OnXError);
  XSetIOErrorHandler(&OnXIoError);
#endif
}

void RequireVisibleVideoDriver() {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current != nullptr ? current : "";
  if (!IsInvisibleDriver(driver) || NamedInEnvironment(driver)) return;
  const char* display = std::getenv("DISPLAY");
  const std::string why = display == nullptr || display[0] == '\0'
                              ? "DISPLAY is not set"
                              : std::string("no display answers at DISPLAY=") + display;
  throw PlatformError("cannot open the display (" + why + "; SDL_VIDEODRIVER=" + driver + " runs without one)",
                      kErrorFail);
}

bool XServerRendersDirectly(SDL_Window* window) {
#ifdef ZEPA_HAVE_X11
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return true;
  }
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error) != 0) return true;
  }
  return false;
#else
  (void)window;
  return true;
#endif
}

}  // namespace zepa
