// The real machine through SDL2.
#include "platform/sdl_host.h"

#include <cstdio>

#include "platform/bmp_loader.h"
#include "platform/platform_error.h"

namespace zepa {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw PlatformError(what + ": " + SDL_GetError(), kErrorFail); }

}  // namespace

SdlHost::SdlHost(const DisplaySettings& display) : display_(display) {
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
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("Cannot open the display");
}

SdlHost::~SdlHost() {
  audio_.Close();
  pictureTexture_.reset();
  texture_.reset();
  renderer_.reset();
  window_.reset();
  SDL_Quit();
}

void SdlHost::PumpMessages() {
  if (pumping_) return;  // handlers never run nested inside one another
  pumping_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pumping_};
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    input_.HandleEvent(event);
    if (events_ == nullptr) continue;
    switch (event.type) {
      case SDL_QUIT: {
        int16_t cancel = 0;
        events_->Form_Unload(cancel);
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          int16_t cancel = 0;
          events_->Form_Unload(cancel);
        }
        break;
      case SDL_KEYDOWN:
        // The keys still reach the keyboard table above; the game reads neither.
        if (event.key.repeat == 0 &&
            (event.key.keysym.scancode == SDL_SCANCODE_F11 || ((event.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                                                event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                                                               (event.key.keysym.mod & KMOD_ALT) != 0))) {
          ToggleFullscreen();
        }
        break;
      case SDL_MOUSEBUTTONUP:
        events_->Form_Click();
        break;
      default:
        break;
    }
  }
  // A new pad is set up first, so that its first notification arrives in this same pass.
  if (input_.TakeJoystickArrival() && events_ != nullptr) events_->JoystickAttached();
  int32_t eventId = 0;
  if (input_.TakeJoystickSignal(eventId) && events_ != nullptr) events_->DirectXEvent_DXCallback(eventId);
}

void SdlHost::CloseMainWindow() {
  if (events_ == nullptr) return;
  int16_t cancel = 0;
  events_->Form_Unload(cancel);
}

uint32_t SdlHost::timeGetTime() { return SDL_GetTicks(); }

void SdlHost::SleepMs(uint32_t ms) { SDL_Delay(ms); }

std::string SdlHost::ProgramFolder() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return "./";
  std::string folder(base);
  SDL_free(base);
  return folder;
}

Picture SdlHost::LoadPicture(const std::string& path) { return LoadBmpFile(path); }

bool SdlHost::OpenAudioDevice(std::string& reason) { return audio_.OpenDevice(reason); }

void SdlHost::ShowMessageBox(std::string_view text, std::string_view title) {
  // Shown without a parent: the game window may be hidden or not yet made.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, std::string(title).c_str(), std::string(text).c_str(), nullptr);
}

void SdlHost::WriteError(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void SdlHost::EndProcess(int status) { throw ProcessEnd{status}; }

}  // namespace zepa

#include "platform/real_host.h"

namespace zepa {

std::unique_ptr<Host> MakeSdlHost(const DisplaySettings& display) { return std::make_unique<SdlHost>(display); }

}  // namespace zepa
