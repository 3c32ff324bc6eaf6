// The real machine's display through SDL2: the game window, fullscreen or windowed, scaling the
// screen to the output and presenting frames on a steady 60 Hz schedule (the icon is in
// sdl_icon.cpp).
#include <SDL_opengl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/opengl_choice.h"
#include "core/platform_error.h"
#include "platform/sdl_host.h"
#include "platform/sdl_x11.h"

namespace zepa {

namespace {

// Rows of the picture scaled and handed to the renderer at a time: at 1440 pixels a row, 360 KB.
constexpr int kBandRows = 64;

[[noreturn]] void Fail(const std::string& what) { throw PlatformError(what + ": " + SDL_GetError(), kErrorFail); }

SDL_Rect DisplayBounds(int displayIndex) {
  SDL_Rect bounds{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayBounds(displayIndex, &bounds) != 0) bounds = {0, 0, kScreenWidth, kScreenHeight};
  return bounds;
}

// SDL's "opengl" and "opengles2" renderers.
bool IsOpenGl(const SDL_RendererInfo& info) {
  return info.name != nullptr && std::string_view(info.name).substr(0, 6) == "opengl";
}

// Mesa's software rasterizers (as on a machine or virtual machine without a graphics driver, and
// under Xvfb) put every frame through their pipeline on all cores: well over a core at 60 Hz for
// one quad. SDL's own software renderer onto the window's shared-memory image presents the same
// picture for a small part of that.
bool RastersOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !IsOpenGl(info)) return false;
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
  if (name == nullptr) return false;
  const std::string_view renderer_name(reinterpret_cast<const char*>(name));
  for (const std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (renderer_name.find(software) != std::string_view::npos) return true;
  }
  return false;
}

int WindowedScale(int displayIndex) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0) usable = DisplayBounds(displayIndex);
  return WindowScale(usable.w, usable.h);
}

// A device Mesa or NVIDIA's driver could draw with, that this user may open.
bool HasGraphicsDevice() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string path = entry.path().string();
    if (entry.path().filename().string().starts_with("renderD") && access(path.c_str(), R_OK | W_OK) == 0) return true;
  }
  return access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Read in order of cost: the X server is asked only when the rest leaves OpenGL possible.
bool OpenGlOnlyOnProcessor(SDL_Window* window) {
  GraphicsMachine machine{.graphicsDevice = HasGraphicsDevice(),
                          .alwaysSoftware = Environment("LIBGL_ALWAYS_SOFTWARE"),
                          .galliumDriver = Environment("GALLIUM_DRIVER")};
  if (OpenGlOnlyOnProcessor(machine)) return true;
  machine.directRendering = XServerRendersDirectly(window);
  return OpenGlOnlyOnProcessor(machine);
}

// Where red goes in the window image's pixels, for the 32-bit layouts the scaler writes.
bool ImageOrder(const SDL_Surface& image, PixelOrder& order) {
  switch (image.format->format) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888:
      order = PixelOrder::kRedHigh;
      return true;
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_ABGR8888:
      order = PixelOrder::kRedLow;
      return true;
    default:
      return false;
  }
}

}  // namespace

void SdlHost::MakeWindow() {
  window_.reset();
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
}

bool SdlHost::UseWindowImage() {
  // The window's image itself, not a texture of a hidden renderer of SDL's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* image = SDL_GetWindowSurface(window_.get());
  PixelOrder order = PixelOrder::kRedHigh;
  toWindowImage_ = image != nullptr && image->format->BytesPerPixel == 4 && ImageOrder(*image, order);
  if (toWindowImage_) shownScreen_.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  return toWindowImage_;
}

void SdlHost::OpenDisplay() {
  fullscreen_ = !display_.window;
  MakeWindow();
  // A renderer named in SDL_RENDER_DRIVER is the player's choice and kept.
  const bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  bool onProcessor = !named && OpenGlOnlyOnProcessor(window_.get());
  if (!onProcessor) {
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!named && (!renderer_ || RastersOnProcessor(renderer_.get()))) {
      // Learnt only from OpenGL itself: a fresh window, which OpenGL has not claimed.
      renderer_.reset();
      MakeWindow();
      onProcessor = true;
    }
  }
  if (onProcessor && UseWindowImage()) {
    SetWindowIcon();
    return;
  }
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  // A window with no image of its own to draw into (SDL's Wayland driver): OpenGL after all, even
  // in software.
  if (!renderer_ && onProcessor) {
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  }
  if (!renderer_) Fail("Cannot create a renderer for the game window");
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                   kScreenHeight));
  if (!texture_) Fail("Cannot create the screen texture");
  SetWindowIcon();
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
  band_.clear();
  band_.shrink_to_fit();
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_.get(), &info);
  // SDL's software renderer enlarges by whole multiples slowly, converting every pixel: the
  // scaler does those too there, onto the texture's own pixels.
  drawsOnProcessor_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (layout_.smoothStep || (drawsOnProcessor_ && layout_.picture.w > 0)) {
    // OpenGL renderers take red-first pixels as they are; others are given SDL's usual order.
    const bool openGl = IsOpenGl(info);
    pictureTexture_.reset(SDL_CreateTexture(renderer_.get(), openGl ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_RGB888,
                                            drawsOnProcessor_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                            layout_.picture.w, layout_.picture.h));
    if (pictureTexture_) {
      // Opaque: a renderer would otherwise blend every pixel of a format with an alpha channel.
      SDL_SetTextureBlendMode(pictureTexture_.get(), SDL_BLENDMODE_NONE);
      if (!drawsOnProcessor_) band_.assign(static_cast<size_t>(layout_.picture.w) * kBandRows, 0);
      scaler_.Plan(layout_.picture.w, layout_.picture.h, layout_.stepScale,
                   openGl ? PixelOrder::kRedLow : PixelOrder::kRedHigh);
    }
  }
  // Without the picture texture (out of memory) the screen is smoothed by the renderer instead:
  // softer, but the right size.
  SDL_SetTextureScaleMode(texture_.get(),
                          layout_.smoothStep && !pictureTexture_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

int SdlHost::ScaleChangedStrips(const uint16_t* pixels, int pitchPixels, uint32_t* picture, int imagePitch) {
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint16_t* row = pixels + static_cast<ptrdiff_t>(y) * pitchPixels;
    uint16_t* shown = shownScreen_.data() + static_cast<ptrdiff_t>(y) * kScreenWidth;
    uint16_t changed = 0;
    if (std::memcmp(row, shown, kScreenWidth * sizeof(uint16_t)) != 0) {
      for (int strip = 0; strip < kStrips; ++strip) {
        // A strip's last picture columns blend with the first screen column of the next strip.
        const int begin = strip * kStripWidth;
        const int end = std::min(begin + kStripWidth + 1, kScreenWidth);
        if (std::memcmp(row + begin, shown + begin, static_cast<size_t>(end - begin) * sizeof(uint16_t)) != 0) {
          changed = static_cast<uint16_t>(changed | 1u << strip);
        }
      }
      std::memcpy(shown, row, kScreenWidth * sizeof(uint16_t));
    }
    changedStrips_[static_cast<size_t>(y)] = changed;
  }
  int updates = 0;
  const int height = layout_.picture.h;
  for (int strip = 0; strip < kStrips; ++strip) {
    const int left = stripColumn_[static_cast<size_t>(strip)];
    const int right = stripColumn_[static_cast<size_t>(strip) + 1];
    if (left >= right) continue;
    // Runs of picture rows made from a screen row whose strip changed.
    int runStart = -1;
    for (int y = 0; y <= height; ++y) {
      bool changed = false;
      if (y < height) {
        int first = 0;
        int second = 0;
        scaler_.RowSources(y, first, second);
        changed = ((changedStrips_[static_cast<size_t>(first)] | changedStrips_[static_cast<size_t>(second)]) >> strip &
                   1) != 0;
      }
      if (changed && runStart < 0) runStart = y;
      if (changed || runStart < 0) continue;
      scaler_.ScaleRect(pixels, pitchPixels, runStart, y, left, right, picture, imagePitch);
      SDL_Rect run{layout_.picture.x + left, layout_.picture.y + runStart, right - left, y - runStart};
      if (updates == kMaxUpdates) {
        // Past the last rectangle, the last one grows to hold the rest as well.
        SDL_Rect& last = updates_[kMaxUpdates - 1];
        SDL_UnionRect(&last, &run, &run);
        --updates;
      }
      updates_[static_cast<size_t>(updates++)] = run;
      runStart = -1;
    }
  }
  return updates;
}

void SdlHost::WaitForFlipDeadline() {
  // Slept out to the deadline: the schedule takes a sleep's usual overshoot (tens of microseconds)
  // as on time, so spinning for an exact moment would only burn the core.
  for (uint64_t t = SDL_GetPerformanceCounter(); !schedule_.Due(t); t = SDL_GetPerformanceCounter()) {
    const uint64_t remaining = schedule_.Deadline() - t;
    const auto micros = static_cast<int64_t>((remaining * 1000000 + counterFrequency_ - 1) / counterFrequency_);
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  }
}

void SdlHost::PresentToWindowImage(const uint16_t* pixels, int pitchPixels) {
  SDL_Surface* image = SDL_GetWindowSurface(window_.get());
  if (image == nullptr) Fail("Cannot update the screen");
  PixelOrder order = PixelOrder::kRedHigh;
  if (image->format->BytesPerPixel != 4 || !ImageOrder(*image, order)) Fail("Cannot update the screen");
  // A new image (the window's size changed) holds nothing yet, and an uncovered window shows what
  // was last handed to it where the bars are: both get the bars and are handed over whole.
  bool repaint = repaintWindow_ || image != windowImage_;
  if (image->w != outputWidth_ || image->h != outputHeight_) {
    repaint = true;
    outputWidth_ = image->w;
    outputHeight_ = image->h;
    layout_ = PlanDisplay(outputWidth_, outputHeight_, display_.integerScale);
    if (layout_.picture.w > 0) {
      scaler_.Plan(layout_.picture.w, layout_.picture.h, layout_.stepScale, order);
      for (int strip = 0; strip < kStrips; ++strip) {
        scaler_.ColumnsFrom(strip * kStripWidth, (strip + 1) * kStripWidth, stripColumn_[static_cast<size_t>(strip)],
                            stripColumn_[static_cast<size_t>(strip) + 1]);
      }
    }
  }
  const SDL_Rect whole{0, 0, outputWidth_, outputHeight_};
  const SDL_Rect picture{layout_.picture.x, layout_.picture.y, layout_.picture.w, layout_.picture.h};
  if (SDL_MUSTLOCK(image) && SDL_LockSurface(image) != 0) Fail("Cannot update the screen");
  if (repaint) {
    const Uint32 black = SDL_MapRGB(image->format, 0, 0, 0);
    if (picture.w > 0) {
      const SDL_Rect bars[4] = {{0, 0, outputWidth_, picture.y},
                                {0, picture.y + picture.h, outputWidth_, outputHeight_ - picture.y - picture.h},
                                {0, picture.y, picture.x, picture.h},
                                {picture.x + picture.w, picture.y, outputWidth_ - picture.x - picture.w, picture.h}};
      SDL_FillRects(image, bars, 4, black);
    } else {
      SDL_FillRect(image, nullptr, black);
    }
  }
  auto* origin =
      static_cast<uint32_t*>(image->pixels) + static_cast<ptrdiff_t>(picture.y) * (image->pitch / 4) + picture.x;
  const int imagePitch = image->pitch / static_cast<int>(sizeof(uint32_t));
  int updates = 0;
  if (repaint) {
    if (picture.w > 0) scaler_.Scale(pixels, pitchPixels, origin, imagePitch);
    updates_[updates++] = whole;
    for (int y = 0; y < kScreenHeight; ++y) {
      std::memcpy(shownScreen_.data() + static_cast<ptrdiff_t>(y) * kScreenWidth,
                  pixels + static_cast<ptrdiff_t>(y) * pitchPixels, kScreenWidth * sizeof(uint16_t));
    }
  } else if (picture.w > 0) {
    updates = ScaleChangedStrips(pixels, pitchPixels, origin, imagePitch);
  }
  if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
  WaitForFlipDeadline();
  const uint64_t flipped = SDL_GetPerformanceCounter();
  windowImage_ = image;
  // Not handed over, the frame is lost, not the window: the next one is handed over whole.
  repaintWindow_ = updates > 0 && SDL_UpdateWindowSurfaceRects(window_.get(), updates_.data(), updates) != 0;
  schedule_.Flipped(flipped);
}

void SdlHost::Present(const uint16_t* pixels, int pitchPixels) {
  if (toWindowImage_) {
    PresentToWindowImage(pixels, pitchPixels);
    return;
  }
  if (!renderer_) return;
  FollowOutputSize();
  SDL_Texture* shown = texture_.get();
  if (pictureTexture_ && drawsOnProcessor_) {
    // A software renderer's texture is plain memory: scaled straight into it.
    void* locked = nullptr;
    int lockedPitch = 0;
    if (SDL_LockTexture(pictureTexture_.get(), nullptr, &locked, &lockedPitch) != 0) Fail("Cannot update the screen");
    scaler_.Scale(pixels, pitchPixels, static_cast<uint32_t*>(locked),
                  lockedPitch / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockTexture(pictureTexture_.get());
    shown = pictureTexture_.get();
  } else if (pictureTexture_) {
    // Band by band through a small buffer that stays in the cache, rather than a picture-sized
    // copy that the renderer would keep beside its own.
    const int width = layout_.picture.w;
    for (int top = 0; top < layout_.picture.h; top += kBandRows) {
      const int rows = std::min(kBandRows, layout_.picture.h - top);
      scaler_.ScaleRows(pixels, pitchPixels, top, rows, band_.data(), width);
      const SDL_Rect band{0, top, width, rows};
      if (SDL_UpdateTexture(pictureTexture_.get(), &band, band_.data(), width * static_cast<int>(sizeof(uint32_t))) !=
          0) {
        Fail("Cannot update the screen");
      }
    }
    shown = pictureTexture_.get();
  } else if (SDL_UpdateTexture(texture_.get(), nullptr, pixels, pitchPixels * static_cast<int>(sizeof(uint16_t))) !=
             0) {
    Fail("Cannot update the screen");
  }
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  const SDL_Rect picture{layout_.picture.x, layout_.picture.y, layout_.picture.w, layout_.picture.h};
  if (drawsOnProcessor_ && picture.w > 0) {
    // Only the bars: clearing what the picture then covers is a whole screen of memory a frame.
    const SDL_Rect bars[4] = {{0, 0, outputWidth_, picture.y},
                              {0, picture.y + picture.h, outputWidth_, outputHeight_ - picture.y - picture.h},
                              {0, picture.y, picture.x, picture.h},
                              {picture.x + picture.w, picture.y, outputWidth_ - picture.x - picture.w, picture.h}};
    SDL_RenderFillRects(renderer_.get(), bars, 4);
  } else {
    SDL_RenderClear(renderer_.get());
  }
  if (picture.w > 0) SDL_RenderCopy(renderer_.get(), shown, nullptr, &picture);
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
