// The measuring probe that bench/measure_window.sh loads into the game and into the bare loop
// with LD_PRELOAD: it stands in front of SDL_RenderPresent and writes the wall-clock time of
// every present, in nanoseconds, one line each, to the file that ZEPA_PRESENT_LOG names. The
// programs themselves are not changed and read no setting; without the variable the probe only
// passes the call on.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct SDL_Renderer;

namespace {

using PresentFunction = void (*)(SDL_Renderer*);

int OpenLog() {
  const char* path = std::getenv("ZEPA_PRESENT_LOG");
  return path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  // Looked up once, at the first present; the log is opened then too.
  static const auto real = reinterpret_cast<PresentFunction>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static const int log = OpenLog();
  if (real != nullptr) real(renderer);
  if (log < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char line[32];
  const int n = std::snprintf(line, sizeof line, "%lld\n",
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (n > 0 && write(log, line, static_cast<size_t>(n)) < 0) return;
}
