// The real machine through SDL2.
#include "platform/sdl_host.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/bmp_loader.h"
#include "platform/platform_error.h"

namespace zepa {

namespace {

constexpr int kFlipsPerSecond = 60;

[[noreturn]] void Fail(const std::string& what) { throw PlatformError(what + ": " + SDL_GetError(), kErrorFail); }

}  // namespace

SdlHost::SdlHost() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The game reads the keyboard by physical key, so the window manager's and IME's shortcuts
  // must not eat keys mid-match.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) Fail("Cannot open the display");
  counterFrequency_ = SDL_GetPerformanceFrequency();
}

SdlHost::~SdlHost() {
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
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
      case SDL_MOUSEBUTTONUP:
        events_->Form_Click();
        break;
      default:
        break;
    }
  }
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

void SdlHost::OpenDisplay() {
  window_.reset(SDL_CreateWindow(std::string(kAppTitle).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kScreenWidth, kScreenHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
  if (!window_) Fail("Cannot create the game window");
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) Fail("Cannot create a renderer for the game window");
  if (SDL_RenderSetLogicalSize(renderer_.get(), kScreenWidth, kScreenHeight) != 0) Fail("Cannot set the screen size");
  int outputW = 0;
  int outputH = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &outputW, &outputH);
  // Whole-pixel scaling keeps every sprite pixel the same size; only a screen too small for the
  // game at its own size falls back to an uneven scale.
  SDL_RenderSetIntegerScale(renderer_.get(),
                            outputW >= kScreenWidth && outputH >= kScreenHeight ? SDL_TRUE : SDL_FALSE);
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                   kScreenHeight));
  if (!texture_) Fail("Cannot create the screen texture");
  SetWindowIcon();
}

void SdlHost::SetWindowIcon() {
  // The icon is a nicety: a missing or broken file leaves the window manager's default.
  SDL_Surface* icon = nullptr;
  for (const std::string& folder : PictureFolders()) {
    icon = SDL_LoadBMP((folder + "icon.bmp").c_str());
    if (icon != nullptr) break;
  }
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window_.get(), icon);
  SDL_FreeSurface(icon);
}

void SdlHost::ShowMainWindow() {
  if (!window_) return;
  SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(window_.get());
  SDL_RaiseWindow(window_.get());
}

void SdlHost::WaitForFlipDeadline() {
  const uint64_t now = SDL_GetPerformanceCounter();
  if (nextFlip_ == 0) nextFlip_ = now;
  // Sleep most of the way, then spin the last fraction of a millisecond for an exact deadline.
  const uint64_t spinTicks = counterFrequency_ / 5000;
  for (;;) {
    const uint64_t t = SDL_GetPerformanceCounter();
    if (t >= nextFlip_) break;
    const uint64_t remaining = nextFlip_ - t;
    if (remaining > spinTicks) {
      const auto micros = static_cast<int64_t>((remaining - spinTicks) * 1000000 / counterFrequency_);
      std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }
  }
}

void SdlHost::Present(const uint16_t* pixels, int pitchPixels) {
  if (!renderer_) return;
  if (SDL_UpdateTexture(texture_.get(), nullptr, pixels, pitchPixels * static_cast<int>(sizeof(uint16_t))) != 0) {
    Fail("Cannot update the screen");
  }
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
  // All motion is counted in frames, so flips keep to a 60 Hz schedule of deadlines whatever the
  // monitor's refresh rate: the game runs at one speed everywhere, with or without vsync.
  WaitForFlipDeadline();
  SDL_RenderPresent(renderer_.get());
  const uint64_t period = counterFrequency_ / kFlipsPerSecond;
  nextFlip_ += period;
  flipRemainder_ += counterFrequency_ % kFlipsPerSecond;
  if (flipRemainder_ >= kFlipsPerSecond) {
    ++nextFlip_;
    flipRemainder_ -= kFlipsPerSecond;
  }
  // After a long stall (window dragged, machine suspended) start a fresh schedule instead of
  // racing through the missed frames.
  const uint64_t after = SDL_GetPerformanceCounter();
  if (after > nextFlip_ + 4 * period) nextFlip_ = after;
}

void SdlHost::ReleaseDisplay() {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_.get(), 0);
  SDL_ShowCursor(SDL_ENABLE);
}

std::string SdlHost::ProgramFolder() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return "./";
  std::string folder(base);
  SDL_free(base);
  return folder;
}

Picture SdlHost::LoadPicture(const std::string& path) { return LoadBmpFile(path); }

bool SdlHost::OpenAudioDevice(std::string& reason) {
  if (audioDevice_ != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (audioDevice_ == 0) {
    reason = SDL_GetError();
    return false;
  }
  return true;
}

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

std::unique_ptr<Host> MakeSdlHost() { return std::make_unique<SdlHost>(); }

}  // namespace zepa
