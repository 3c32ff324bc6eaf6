// The real machine's display through SDL2: the game window, fullscreen or windowed, the icon,
// scaling the screen to the output and presenting frames on a steady 60 Hz schedule.
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform_error.h"
#include "platform/sdl_host.h"

namespace zepa {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw PlatformError(what + ": " + SDL_GetError(), kErrorFail); }

SDL_Rect DisplayBounds(int displayIndex) {
  SDL_Rect bounds{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayBounds(displayIndex, &bounds) != 0) bounds = {0, 0, kScreenWidth, kScreenHeight};
  return bounds;
}

int WindowedScale(int displayIndex) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0) usable = DisplayBounds(displayIndex);
  return WindowScale(usable.w, usable.h);
}

}  // namespace

void SdlHost::OpenDisplay() {
  fullscreen_ = !display_.window;
  // A fullscreen window is made the size of its display: a window manager would make it so, and
  // without one (a bare X server) it would otherwise stay at its first size in a corner.
  const SDL_Rect bounds = DisplayBounds(0);
  const int scale = WindowedScale(0);
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(fullscreen_
                    ? SDL_CreateWindow(std::string(kAppTitle).c_str(), bounds.x, bounds.y, bounds.w, bounds.h, flags)
                    : SDL_CreateWindow(std::string(kAppTitle).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       kScreenWidth * scale, kScreenHeight * scale, flags));
  if (!window_) Fail("Cannot create the game window");
  SDL_SetWindowMinimumSize(window_.get(), kScreenWidth / 4, kScreenHeight / 4);
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) Fail("Cannot create a renderer for the game window");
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
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  SDL_ShowWindow(window_.get());
  SDL_RaiseWindow(window_.get());
}

void SdlHost::ToggleFullscreen() {
  if (!window_) return;
  fullscreen_ = !fullscreen_;
  int displayIndex = SDL_GetWindowDisplayIndex(window_.get());
  if (displayIndex < 0) displayIndex = 0;
  if (fullscreen_) {
    const SDL_Rect bounds = DisplayBounds(displayIndex);
    SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
    SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
    SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_.get(), 0);
    const int scale = WindowedScale(displayIndex);
    SDL_SetWindowSize(window_.get(), kScreenWidth * scale, kScreenHeight * scale);
    SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex));
  }
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
}

void SdlHost::FollowOutputSize() {
  int outputW = 0;
  int outputH = 0;
  if (SDL_GetRendererOutputSize(renderer_.get(), &outputW, &outputH) != 0) return;
  if (outputW == outputWidth_ && outputH == outputHeight_) return;
  outputWidth_ = outputW;
  outputHeight_ = outputH;
  layout_ = PlanDisplay(outputW, outputH, display_.integerScale);
  pictureTexture_.reset();  // the old one goes first: at 4K the two together are a lot of memory
  if (layout_.smoothStep) {
    // OpenGL renderers take red-first pixels as they are; others are given SDL's usual order.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    const bool openGl = info.name != nullptr && std::string_view(info.name).substr(0, 6) == "opengl";
    pictureTexture_.reset(SDL_CreateTexture(renderer_.get(), openGl ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_RGB888,
                                            SDL_TEXTUREACCESS_STREAMING, layout_.picture.w, layout_.picture.h));
    if (pictureTexture_) {
      scaler_.Plan(layout_.picture.w, layout_.picture.h, layout_.stepScale,
                   openGl ? PixelOrder::kRedLow : PixelOrder::kRedHigh);
    }
  }
  // Without the picture texture (out of memory) the screen is smoothed by the renderer instead:
  // softer, but the right size.
  SDL_SetTextureScaleMode(texture_.get(),
                          layout_.smoothStep && !pictureTexture_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void SdlHost::WaitForFlipDeadline() {
  // Sleep most of the way, then spin the last fraction of a millisecond for an exact deadline.
  const uint64_t spinTicks = counterFrequency_ / 5000;
  for (;;) {
    const uint64_t t = SDL_GetPerformanceCounter();
    if (schedule_.Due(t)) break;
    const uint64_t remaining = schedule_.Deadline() - t;
    if (remaining > spinTicks) {
      const auto micros = static_cast<int64_t>((remaining - spinTicks) * 1000000 / counterFrequency_);
      std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }
  }
}

void SdlHost::Present(const uint16_t* pixels, int pitchPixels) {
  if (!renderer_) return;
  FollowOutputSize();
  SDL_Texture* shown = texture_.get();
  void* locked = nullptr;
  int lockedPitch = 0;
  if (pictureTexture_ && SDL_LockTexture(pictureTexture_.get(), nullptr, &locked, &lockedPitch) == 0) {
    scaler_.Scale(pixels, pitchPixels, static_cast<uint32_t*>(locked),
                  lockedPitch / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockTexture(pictureTexture_.get());
    shown = pictureTexture_.get();
  } else if (SDL_UpdateTexture(texture_.get(), nullptr, pixels, pitchPixels * static_cast<int>(sizeof(uint16_t))) !=
             0) {
    Fail("Cannot update the screen");
  }
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  if (layout_.picture.w > 0) {
    const SDL_Rect picture{layout_.picture.x, layout_.picture.y, layout_.picture.w, layout_.picture.h};
    SDL_RenderCopy(renderer_.get(), shown, nullptr, &picture);
  }
  // All motion is counted in frames, so flips keep to a 60 Hz schedule of deadlines whatever the
  // monitor's refresh rate: the game runs at one speed everywhere, with or without vsync.
  WaitForFlipDeadline();
  const uint64_t flipped = SDL_GetPerformanceCounter();
  SDL_RenderPresent(renderer_.get());
  schedule_.Flipped(flipped);
}

void SdlHost::ReleaseDisplay() {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_.get(), 0);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace zepa
