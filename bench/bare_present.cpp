// The bare presenting loop the window measurement compares the game with: a fullscreen window that
// presents an empty 640 x 480 frame scaled to the screen 60 times a second, sleeping between
// frames, and draws nothing else, by the path the game ended up on:
//   zepa_bare_present window-image    the window's own image: the picture's rectangle filled and
//                                     handed to the window each frame, the bars once
//   zepa_bare_present RENDERER        SDL's renderer of that name (opengl, software, ...) with the
//                                     game's streaming RGB565 texture; no argument: SDL's choice
// It ends on a quit event (the window closed, or SIGINT / SIGTERM, which SDL turns into one).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr uint64_t kFlipsPerSecond = 60;

int Fail() {
  std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
  return 1;
}

// Flip n is due n / 60 s after the start; the wait only sleeps. After a long stall the schedule
// starts afresh rather than racing.
class Schedule {
 public:
  void Wait() {
    ++flips_;
    const uint64_t due = origin_ + flips_ * frequency_ / kFlipsPerSecond;
    uint64_t now = SDL_GetPerformanceCounter();
    if (now > due + frequency_ / 10) {
      origin_ = now;
      flips_ = 0;
      return;
    }
    while (now < due) {
      std::this_thread::sleep_for(std::chrono::nanoseconds((due - now) * 1000000000 / frequency_));
      now = SDL_GetPerformanceCounter();
    }
  }

 private:
  uint64_t frequency_ = SDL_GetPerformanceFrequency();
  uint64_t origin_ = SDL_GetPerformanceCounter();
  uint64_t flips_ = 0;
};

bool Quit() {
  SDL_Event event;
  bool quit = false;
  while (SDL_PollEvent(&event) != 0) quit = quit || event.type == SDL_QUIT;
  return quit;
}

// Shown once everything is made, as the game does.
void Show(SDL_Window* window) {
  SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

int WindowImageLoop(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window) == nullptr) return Fail();
  Show(window);
  SDL_Surface* shown = nullptr;
  SDL_Rect picture{};
  for (Schedule schedule; !Quit(); schedule.Wait()) {
    SDL_Surface* image = SDL_GetWindowSurface(window);
    if (image == nullptr) return Fail();
    const bool fresh = image != shown;
    if (fresh) {
      const int w = std::min(image->w, image->h * kWidth / kHeight);
      const int h = w * kHeight / kWidth;
      picture = {(image->w - w) / 2, (image->h - h) / 2, w, h};
      SDL_FillRect(image, nullptr, 0);
    }
    SDL_FillRect(image, &picture, 0);
    const SDL_Rect whole{0, 0, image->w, image->h};
    SDL_UpdateWindowSurfaceRects(window, fresh ? &whole : &picture, 1);
    shown = image;
  }
  return 0;
}

int RendererLoop(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                                                                 SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                             : nullptr;
  if (texture == nullptr) return Fail();
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
  Show(window);
  const std::vector<uint16_t> frame(static_cast<size_t>(kWidth) * kHeight, 0);
  for (Schedule schedule; !Quit(); schedule.Wait()) {
    SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "";
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (!path.empty() && path != "window-image") SDL_SetHint(SDL_HINT_RENDER_DRIVER, path.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail();
  // Opened hidden, and the size of the display, so that it presents at the whole screen's size
  // even without a window manager.
  SDL_Rect bounds{0, 0, kWidth, kHeight};
  SDL_GetDisplayBounds(0, &bounds);
  SDL_Window* window = SDL_CreateWindow("bare", bounds.x, bounds.y, bounds.w, bounds.h,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (window == nullptr) return Fail();
  const int status = path == "window-image" ? WindowImageLoop(window) : RendererLoop(window);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
