// Signals and child processes while a message box is shown.
#include "platform/message_box_guard.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>

namespace zepa {

namespace {

// The forking process's id, taken just before each fork. Fork handlers get no argument, so this
// one value is process-wide.
std::atomic<pid_t>& ForkingParent() {
  static std::atomic<pid_t> parent{0};
  return parent;
}

void BeforeFork() { ForkingParent().store(getpid()); }

// In the child: die with the parent. A parent already gone before the request took hold is seen
// as a changed parent id.
void InChild() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != ForkingParent().load()) _exit(1);
}

}  // namespace

MessageBoxGuard::MessageBoxGuard() {
  [[maybe_unused]] static const bool registered = pthread_atfork(&BeforeFork, nullptr, &InChild) == 0;
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(SIGTERM, &defaultAction, &oldTerm_);
  sigaction(SIGINT, &defaultAction, &oldInt_);
  sigaction(SIGHUP, &defaultAction, &oldHup_);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);  // held for the pump while the game runs; no pump runs under a box
  pthread_sigmask(SIG_UNBLOCK, &ending, &oldMask_);
}

MessageBoxGuard::~MessageBoxGuard() {
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGHUP, &oldHup_, nullptr);
}

}  // namespace zepa
