// The bare presenting loop the window measurement compares the game with: a fullscreen window
// that presents an empty 640 x 480 RGB565 frame scaled to the screen 60 times a second through the same kind of
// renderer and streaming texture as the game, sleeping between frames, and draws nothing else. It ends on a quit event
// (the window closed, or SIGINT / SIGTERM, which SDL turns into one).
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

int main() {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  constexpr uint64_t kFlipsPerSecond = 60;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
    return 1;
  }
  // Opened hidden and shown once everything is made, as the game does, and the size of the
  // display, so that it presents at the whole screen's size even without a window manager.
  SDL_Rect bounds{0, 0, kWidth, kHeight};
  SDL_GetDisplayBounds(0, &bounds);
  SDL_Window* window = SDL_CreateWindow("bare", bounds.x, bounds.y, bounds.w, bounds.h,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Renderer* renderer = window != nullptr
                               ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                               : nullptr;
  if (window != nullptr && renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                                                                 SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                             : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  const std::vector<uint16_t> frame(static_cast<size_t>(kWidth) * kHeight, 0);
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  uint64_t origin = SDL_GetPerformanceCounter();
  uint64_t flips = 0;
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) running = false;
    }
    SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    // Flip n is due n / 60 s after the start; the wait only sleeps. After a long stall the
    // schedule starts afresh rather than racing.
    ++flips;
    const uint64_t due = origin + flips * frequency / kFlipsPerSecond;
    uint64_t now = SDL_GetPerformanceCounter();
    if (now > due + frequency / 10) {
      origin = now;
      flips = 0;
      continue;
    }
    while (now < due) {
      std::this_thread::sleep_for(std::chrono::nanoseconds((due - now) * 1000000000 / frequency));
      now = SDL_GetPerformanceCounter();
    }
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
