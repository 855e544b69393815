// The handler only notes the signal and wakes the waits through a pipe; everything else is done
// by the suite's own code when the wait answers. Blocking calls are interrupted (no SA_RESTART),
// so even a write to a terminal that stopped reading comes back to be answered.
#include "terminal/endings.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace weather {

namespace {

struct EndingState {
  volatile sig_atomic_t first = 0;
  volatile sig_atomic_t count = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  void (*volatile giveBack)() = nullptr;
};
EndingState ending;

// Signals that report a fault of the process itself, handled by the terminal's crash path; the
// stop and continue signals and those whose default is to do nothing are not endings either.
bool isEnding(int sig) {
  switch (sig) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
    case SIGSYS:
    case SIGTRAP:
    case SIGPIPE:
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
      return false;
    default:
      return true;
  }
}

std::vector<int> endingSignals() {
  std::vector<int> signals;
  // The standard signals are 1-31; 32 and 33 belong to the C library's threads.
  for (int sig = 1; sig < 32; ++sig) {
    if (isEnding(sig)) signals.push_back(sig);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

void setAction(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, nullptr);
}

[[noreturn]] void endBy(int sig) {
  setAction(sig, SIG_DFL, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  _exit(128 + sig);  // a signal that did not end the process (it cannot be, but never return)
}

// A process past its file size or CPU limit is sent the limit's signal again at every write or
// second: repeats of those are the limit speaking, not someone asking again.
bool isLimitRepeat(int sig) {
  return ending.first != 0 && (sig == SIGXFSZ || sig == SIGXCPU);
}

void onEndingSignal(int sig) {
  const int savedErrno = errno;
  if (isLimitRepeat(sig)) return;
  if (ending.first == 0) ending.first = sig;
  ending.count = ending.count + 1;
  if (ending.count >= 3) {
    // Two signals went unanswered: the suite is stuck, and the user gets the terminal back now.
    if (ending.giveBack != nullptr) ending.giveBack();
    endBy(ending.first);
  }
  if (ending.wakeWrite >= 0) (void)!::write(ending.wakeWrite, "e", 1);
  errno = savedErrno;
}

}  // namespace

EndingSignals::EndingSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    ending.wakeRead = fds[0];
    ending.wakeWrite = fds[1];
  }
  for (int sig : endingSignals()) setAction(sig, onEndingSignal, 0);
}

EndingSignals::~EndingSignals() {
  for (int sig : endingSignals()) setAction(sig, SIG_DFL, 0);
  if (ending.wakeRead >= 0) ::close(ending.wakeRead);
  if (ending.wakeWrite >= 0) ::close(ending.wakeWrite);
  ending.wakeRead = ending.wakeWrite = -1;
}

int EndingSignals::received() {
  return ending.first;
}

std::function<bool()> EndingSignals::anotherComes() {
  const int soFar = ending.count;
  return [soFar] { return ending.count > soFar; };
}

int EndingSignals::wakeFd() {
  return ending.wakeRead;
}

void EndingSignals::setEmergencyExit(void (*giveBack)()) {
  ending.giveBack = giveBack;
}

void EndingSignals::endByReceivedSignal() {
  if (ending.first != 0) endBy(ending.first);
}

void answerEndingSignals() {
  if (ending.first != 0) throw SuiteEnding{ending.first};
}

}  // namespace weather
