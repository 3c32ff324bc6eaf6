// The real machine's display through SDL2: the game window, scaling and presenting frames on a
// steady 60 Hz schedule.
#include <chrono>
#include <string>
#include <thread>

#include "platform/platform_error.h"
#include "platform/sdl_host.h"

namespace zepa {

namespace {

constexpr int kFlipsPerSecond = 60;

[[noreturn]] void Fail(const std::string& what) { throw PlatformError(what + ": " + SDL_GetError(), kErrorFail); }

}  // namespace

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

}  // namespace zepa
