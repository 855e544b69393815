// The guard's handlers use async-signal-safe calls only. Ctrl-Z gives the terminal back, stops,
// and takes the terminal again once continued; a fault gives it back and lets the signal do what
// it always does. Resizes and returns from a suspension reach the waits through a self-pipe.
// The signals that end the suite from outside are the ending signals' (terminal/endings.h), whose
// handler stands beside these.
#include "terminal/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "terminal/endings.h"

namespace weather {

namespace {

// What the signal handlers need, set up once by the guard and read from handlers.
struct TerminalState {
  int in = -1;
  int out = -1;
  termios saved{};
  termios raw{};
  char enter[kMaxEnterBytes] = {};
  std::size_t enterLength = 0;
  char leave[kMaxLeaveBytes] = {};
  std::size_t leaveLength = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  volatile sig_atomic_t active = 0;
};
TerminalState tty;

// The faults of the process itself, and the job-control and resize signals. The signals that end
// the suite from outside (Ctrl-C, kill, a hang-up) are the ending signals' (terminal/endings.h):
// they end it through the waits, so that print jobs are settled too.
constexpr int kHandledSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,
                                   SIGSYS,  SIGTRAP, SIGTSTP, SIGCONT, SIGWINCH};

void writeRaw(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// The mode changes at once (TCSANOW): bytes already written were processed when written, and
// waiting for them to drain could hang on a terminal that has stopped reading.
void giveTerminalBack() {
  if (!tty.active) return;
  writeRaw(tty.out, tty.leave, tty.leaveLength);
  ::tcsetattr(tty.in, TCSANOW, &tty.saved);
}

void takeTerminal() {
  ::tcsetattr(tty.in, TCSANOW, &tty.raw);
  writeRaw(tty.out, tty.enter, tty.enterLength);
}

void wake(char why) {
  const int savedErrno = errno;
  if (tty.wakeWrite >= 0) (void)!::write(tty.wakeWrite, &why, 1);
  errno = savedErrno;
}

void onSignal(int sig);

void install(int sig) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, nullptr);
}

void restoreDefault(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
}

void onSignal(int sig) {
  switch (sig) {
    case SIGWINCH:
      wake('w');
      return;
    case SIGCONT:
      wake('r');
      return;
    case SIGTSTP: {
      // Suspend with the terminal given back; take it again and redraw once continued.
      const int savedErrno = errno;
      giveTerminalBack();
      restoreDefault(SIGTSTP);
      sigset_t stop;
      sigemptyset(&stop);
      sigaddset(&stop, SIGTSTP);
      ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
      ::raise(SIGTSTP);
      install(SIGTSTP);
      if (tty.active) takeTerminal();
      wake('r');
      errno = savedErrno;
      return;
    }
    default:
      // A fault: the terminal is given back, then the signal does what it always does.
      giveTerminalBack();
      tty.active = 0;
      restoreDefault(sig);
      ::raise(sig);
      return;
  }
}

// Refused before anything is taken or changed: a string cut short would leave the terminal half
// set up or half restored.
void checkBound(std::string_view what, std::string_view text, std::size_t capacity) {
  if (text.size() > capacity) {
    throw TerminalError("the terminal's " + std::string(what) + " string is " +
                        std::to_string(text.size()) + " bytes long; the guard holds at most " +
                        std::to_string(capacity));
  }
}

void copyInto(char* target, std::size_t& length, std::string_view text) {
  length = text.size();
  std::memcpy(target, text.data(), length);
}

}  // namespace

TerminalGuard::TerminalGuard(int in, int out, std::string_view enter, std::string_view leave) {
  if (tty.active) throw TerminalError("the terminal is already in use");
  checkBound("enter", enter, sizeof tty.enter);
  checkBound("leave", leave, sizeof tty.leave);
  termios saved{};
  if (::tcgetattr(in, &saved) != 0) throw TerminalError("standard input is not a terminal");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw TerminalError("no pipe for signals");
  tty.wakeRead = pipeFds[0];
  tty.wakeWrite = pipeFds[1];

  tty.in = in;
  tty.out = out;
  tty.saved = saved;
  tty.raw = saved;
  // Raw input with the signal keys kept; output is sent exactly as the renderer built it.
  tty.raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  tty.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tty.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  tty.raw.c_lflag |= ISIG;
  tty.raw.c_cflag |= CS8;
  tty.raw.c_cc[VMIN] = 1;
  tty.raw.c_cc[VTIME] = 0;
  copyInto(tty.enter, tty.enterLength, enter);
  copyInto(tty.leave, tty.leaveLength, leave);

  for (int sig : kHandledSignals) install(sig);
  ::signal(SIGPIPE, SIG_IGN);
  EndingSignals::setEmergencyExit(giveTerminalBack);
  tty.active = 1;
  takeTerminal();
}

TerminalGuard::~TerminalGuard() {
  giveTerminalBack();
  tty.active = 0;
  EndingSignals::setEmergencyExit(nullptr);
  for (int sig : kHandledSignals) restoreDefault(sig);
  ::close(tty.wakeRead);
  ::close(tty.wakeWrite);
  tty.wakeRead = tty.wakeWrite = -1;
}

void TerminalGuard::setLeave(std::string_view leave) {
  checkBound("leave", leave, sizeof tty.leave);
  // No handler may read the bytes half written.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &saved);
  copyInto(tty.leave, tty.leaveLength, leave);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

int TerminalGuard::wakeFd() const {
  return tty.wakeRead;
}

TerminalGuard::News TerminalGuard::takeNews() {
  News news;
  char why[64];
  for (ssize_t count; (count = ::read(tty.wakeRead, why, sizeof why)) > 0;) {
    for (ssize_t i = 0; i < count; ++i) {
      if (why[i] == 'w') news.resized = true;
      if (why[i] == 'r') news.resumed = true;
    }
  }
  return news;
}

}  // namespace weather
