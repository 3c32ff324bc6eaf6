// While a fatal message box is up, the program must still end on SIGTERM, SIGINT and SIGHUP, and
// its box must end with it. SDL shows the box from a child process and waits for it, with its own
// signal handlers only queueing a quit event nobody reads, and the SDL host holds SIGHUP for its
// pump: the guard restores the default action of the three and lets them through for the time the
// box is shown, and makes every child the program forks from then on die with the program, even
// when the program is killed outright.
#pragma once

#include <signal.h>

namespace zepa {

class MessageBoxGuard {
 public:
  MessageBoxGuard();
  ~MessageBoxGuard();
  MessageBoxGuard(const MessageBoxGuard&) = delete;
  MessageBoxGuard& operator=(const MessageBoxGuard&) = delete;

 private:
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  struct sigaction oldHup_ {};
  sigset_t oldMask_{};
};

}  // namespace zepa
