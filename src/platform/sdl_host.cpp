// The real machine through SDL2.
#include "platform/sdl_host.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "core/platform_error.h"
#include "platform/message_box_guard.h"
#include "platform/sdl_x11.h"

namespace zepa {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw PlatformError(what + ": " + SDL_GetError(), kErrorFail); }

sigset_t HangUp() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  return set;
}

bool TakeHangUp() {
  const sigset_t set = HangUp();
  const timespec now{};
  return sigtimedwait(&set, nullptr, &now) == SIGHUP;
}

}  // namespace

SdlHost::SdlHost(const DisplaySettings& display) : display_(display) {
  // SDL turns SIGTERM and SIGINT into a close request; a hang-up (the terminal or the session
  // going away) ends the game the same way, so that a recording gets its end. Blocked before SDL
  // starts any thread, it waits for the pump, which takes it as a close.
  const sigset_t hangUp = HangUp();
  pthread_sigmask(SIG_BLOCK, &hangUp, nullptr);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The game reads the keyboard by physical key, so the window manager's and IME's shortcuts
  // must not eat keys mid-match.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Docks and task switchers link the window to the desktop entry by its X11 class and Wayland
  // app id. SDL 2.26 reads both from the environment, later versions from the app id hint; what
  // the user set there is kept.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", ZEPA_APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", ZEPA_APP_ID, 0);
  SDL_SetHintWithPriority("SDL_APP_ID", ZEPA_APP_ID, SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_APP_NAME, "Zepa", SDL_HINT_DEFAULT);
  InstallXErrorHandlers();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("cannot open the display");
  try {
    RequireVisibleVideoDriver();
  } catch (...) {
    SDL_Quit();
    throw;
  }
}

SdlHost::~SdlHost() {
  audio_.Close();
  pictureTexture_.reset();
  texture_.reset();
  renderer_.reset();
  window_.reset();
  SDL_Quit();
}

WindowEvent SdlHost::NextWindowEvent() {
  if (TakeHangUp()) return WindowEvent::kClose;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    input_.HandleEvent(event);
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      return WindowEvent::kClose;
    if (event.type == SDL_WINDOWEVENT) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focusClick_.FocusGained(event.window.timestamp);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          repaintWindow_ = true;
          break;
        default:
          break;
      }
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) focusClick_.ButtonDown(event.button.timestamp);
    // A click ends the game; in a window, not the one that brought the window forward.
    if (event.type == SDL_MOUSEBUTTONUP && (focusClick_.ButtonUp(event.button.timestamp) || fullscreen_))
      return WindowEvent::kClick;
    // F11 and Alt+Enter belong to the window alone: the keys still reach the keyboard table above,
    // and the game reads neither.
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
        (event.key.keysym.scancode == SDL_SCANCODE_F11 ||
         ((event.key.keysym.scancode == SDL_SCANCODE_RETURN || event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
          (event.key.keysym.mod & KMOD_ALT) != 0))) {
      ToggleFullscreen();
    }
  }
  // A new pad is set up once the queue is drained, so that its first notification arrives in this
  // same pass.
  if (input_.TakeJoystickArrival()) return WindowEvent::kJoystickAttached;
  return WindowEvent::kNone;
}

uint32_t SdlHost::NowMs() { return SDL_GetTicks(); }

void SdlHost::SleepMs(uint32_t ms) { SDL_Delay(ms); }

std::string SdlHost::ProgramFolder() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return "./";
  std::string folder(base);
  SDL_free(base);
  return folder;
}

bool SdlHost::OpenAudioDevice(std::string& reason) { return audio_.OpenDevice(reason); }

void SdlHost::ShowMessageBox(std::string_view text, std::string_view title) {
  // Shown without a parent: the game window may be hidden or not yet made.
  const MessageBoxGuard guard;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, std::string(title).c_str(), std::string(text).c_str(), nullptr);
}

void SdlHost::WriteError(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

}  // namespace zepa

#include "platform/real_host.h"

namespace zepa {

std::unique_ptr<Host> MakeSdlHost(const DisplaySettings& display) { return std::make_unique<SdlHost>(display); }

}  // namespace zepa
