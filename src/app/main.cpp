// The process entry: reads the command line, opens the real machine and runs the game on it.
#include <cstdio>
#include <exception>
#include <string>

#include "app/form1.h"
#include "app/options.h"
#include "platform/real_host.h"

int main(int argc, char** argv) {
  const zepa::ParsedOptions parsed = zepa::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zepa: %s\n%s", parsed.error.c_str(), zepa::UsageText("zepa").c_str());
    return 2;
  }
  const zepa::Options& options = parsed.options;
  if (options.help) {
    std::fputs(zepa::UsageText("zepa").c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zepa %s\n", ZEPA_VERSION);
    return 0;
  }
  std::unique_ptr<zepa::Host> host;
  try {
    host = zepa::MakeSdlHost();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Zepa: %s\n", error.what());
    return 1;
  }
  return zepa::RunGame(*host, {.music = options.music && options.sound, .effects = options.sound});
}
