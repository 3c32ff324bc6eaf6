// The process entry: opens the real machine and runs the game on it.
#include <cstdio>
#include <exception>

#include "app/form1.h"
#include "platform/real_host.h"

int main() {
  std::unique_ptr<zepa::Host> host;
  try {
    host = zepa::MakeSdlHost();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Zepa: %s\n", error.what());
    return 1;
  }
  return zepa::RunGame(*host);
}
