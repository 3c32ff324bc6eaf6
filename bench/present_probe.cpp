// The measuring probe that bench/measure_window.sh loads into the game and into the bare loop
// with LD_PRELOAD: it stands in front of SDL_RenderPresent and of the window-image updates
// (SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects) and writes, for every present, the
// wall-clock time of the call and how long it took, in nanoseconds, one line each, to the file
// that ZEPA_PRESENT_LOG names, and the path (the renderer's name, or "window image") to that name
// with ".renderer" added. The programs themselves are not changed and read no setting; without the
// variable the probe only passes the call on.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void WritePath(const char* log, const std::string& path) {
  if (FILE* out = std::fopen((std::string(log) + ".renderer").c_str(), "w")) {
    std::fprintf(out, "%s\n", path.c_str());
    std::fclose(out);
  }
}

// Opened at the first present, with the path that present took.
int OpenLog(const std::string& path) {
  const char* log = std::getenv("ZEPA_PRESENT_LOG");
  if (log == nullptr) return -1;
  WritePath(log, path);
  return open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

std::string RendererPath(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return "renderer";
  return std::string(info.name) + ((info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? ", vsync" : "");
}

long long Ns() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void Record(int log, long long called) {
  if (log < 0) return;
  const long long returned = Ns();
  char line[48];
  const int n = std::snprintf(line, sizeof line, "%lld %lld\n", called, returned - called);
  if (n > 0 && write(log, line, static_cast<size_t>(n)) < 0) return;
}

// One log, opened by whichever present comes first (a renderer's, or the window image's when
// `renderer` is null): a program presents by one path only.
int Log(SDL_Renderer* renderer) {
  static const int log = OpenLog(renderer != nullptr ? RendererPath(renderer) : "window image");
  return log;
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Function = void (*)(SDL_Renderer*);
  static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  const int log = Log(renderer);
  const long long called = Ns();
  if (real != nullptr) real(renderer);
  Record(log, called);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  using Function = int (*)(SDL_Window*, const SDL_Rect*, int);
  static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  const int log = Log(nullptr);
  const long long called = Ns();
  const int status = real != nullptr ? real(window, rects, count) : -1;
  Record(log, called);
  return status;
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  using Function = int (*)(SDL_Window*);
  static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  const int log = Log(nullptr);
  const long long called = Ns();
  const int status = real != nullptr ? real(window) : -1;
  Record(log, called);
  return status;
}
