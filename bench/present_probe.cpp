// The measuring probe that bench/measure_window.sh loads into the game and into the bare loop
// with LD_PRELOAD: it stands in front of SDL_RenderPresent and writes, for every present, the
// wall-clock time of the call and how long it took, in nanoseconds, one line each, to the file
// that ZEPA_PRESENT_LOG names, and the renderer's name to that name with ".renderer" added. The
// programs themselves are not changed and read no setting; without the variable the probe only
// passes the call on.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using PresentFunction = void (*)(SDL_Renderer*);

int OpenLog(SDL_Renderer* renderer) {
  const char* path = std::getenv("ZEPA_PRESENT_LOG");
  if (path == nullptr) return -1;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    if (FILE* out = std::fopen((std::string(path) + ".renderer").c_str(), "w")) {
      std::fprintf(out, "%s%s\n", info.name, (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? ", vsync" : "");
      std::fclose(out);
    }
  }
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  // Looked up once, at the first present; the log is opened then too.
  static const auto real = reinterpret_cast<PresentFunction>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static const int log = OpenLog(renderer);
  timespec called{};
  clock_gettime(CLOCK_REALTIME, &called);
  if (real != nullptr) real(renderer);
  if (log < 0) return;
  timespec returned{};
  clock_gettime(CLOCK_REALTIME, &returned);
  const auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
  char line[48];
  const int n = std::snprintf(line, sizeof line, "%lld %lld\n", ns(called), ns(returned) - ns(called));
  if (n > 0 && write(log, line, static_cast<size_t>(n)) < 0) return;
}
