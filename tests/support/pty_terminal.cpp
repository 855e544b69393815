// The pseudo-terminal harness: a session leader and the program as its foreground job on one
// side, libvterm fed with every byte on the other.
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace weather::testing {

namespace {

using std::chrono::milliseconds;

// What the session leader tells the harness. One event is far below PIPE_BUF, so each write of
// one arrives whole.
enum class EventKind : int { started, stopped, continued, ended };
struct LeaderEvent {
  EventKind kind;
  pid_t pid;
  int status;
  rusage usage;
};

// The synchronized-update marks every frame of the renderer is wrapped in.
constexpr std::string_view kFrameOpen = "\x1b[?2026h";
constexpr std::string_view kFrameClose = "\x1b[?2026l";
constexpr std::size_t kMarkLength = 8;
static_assert(kFrameOpen.size() == kMarkLength && kFrameClose.size() == kMarkLength);

// Signals the session leader ignores: it outlives the terminal's hang-up, and the keys typed
// for its job are none of its business.
constexpr std::array kLeaderIgnores{SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};
// Signals the program gets at their defaults, whatever the harness's own process had.
constexpr std::array kProgramDefaults{SIGHUP,  SIGINT,  SIGQUIT,  SIGTSTP, SIGTTIN, SIGTTOU,
                                      SIGPIPE, SIGTERM, SIGWINCH, SIGCONT, SIGCHLD};

void sendEvent(int fd, EventKind kind, pid_t pid, int status, const rusage& usage) {
  LeaderEvent event{};
  event.kind = kind;
  event.pid = pid;
  event.status = status;
  event.usage = usage;
  (void)!::write(fd, &event, sizeof event);
}

void closeFrom(int first) {
  if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
  for (int fd = first; fd < limit; ++fd) ::close(fd);
}

// Runs in the forked child, so only async-signal-safe calls: it becomes the session leader of
// the pseudo-terminal, starts the program as the foreground job and reports on it until it ends.
[[noreturn]] void runSessionLeader(int slave, int eventsWrite, const char* path, char* const* argv,
                                   char* const* envp, const char* directory) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : kLeaderIgnores) ::sigaction(sig, &ignore, nullptr);
  // The leader waits for the program, which an ignored SIGCHLD would forbid.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGCHLD, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0) ::_exit(120);
  ::dup2(slave, 0);
  ::dup2(slave, 1);
  ::dup2(slave, 2);
  if (eventsWrite != 3) ::dup2(eventsWrite, 3);
  ::fcntl(3, F_SETFD, FD_CLOEXEC);
  closeFrom(4);

  const pid_t program = ::fork();
  if (program < 0) ::_exit(121);
  if (program == 0) {
    // SIGTTOU is still ignored here, so this group may take the foreground while it is not yet.
    ::setpgid(0, 0);
    ::tcsetpgrp(0, ::getpid());
    for (int sig : kProgramDefaults) ::sigaction(sig, &byDefault, nullptr);
    // A run ended by Ctrl-\ leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (*directory != '\0' && ::chdir(directory) != 0) ::_exit(126);
    ::execve(path, argv, envp);
    ::_exit(127);
  }
  // Done on both sides, so the program is the foreground job whichever runs first.
  ::setpgid(program, program);
  ::tcsetpgrp(0, program);
  // The leader keeps no descriptor of the terminal: when the program ends, the terminal side
  // reads the end at once.
  const int devNull = ::open("/dev/null", O_RDWR);
  ::dup2(devNull, 0);
  ::dup2(devNull, 1);
  ::dup2(devNull, 2);
  if (devNull > 2) ::close(devNull);

  const rusage noUsage{};
  sendEvent(3, EventKind::started, program, 0, noUsage);
  for (;;) {
    int status = 0;
    rusage usage{};
    if (::wait4(program, &status, WUNTRACED | WCONTINUED, &usage) < 0) {
      if (errno == EINTR) continue;
      ::_exit(122);
    }
    if (WIFSTOPPED(status)) {
      sendEvent(3, EventKind::stopped, program, status, usage);
    } else if (WIFCONTINUED(status)) {
      sendEvent(3, EventKind::continued, program, status, usage);
    } else {
      sendEvent(3, EventKind::ended, program, status, usage);
      ::_exit(0);
    }
  }
}

int remainingMs(PtyClock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - PtyClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::string escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch == 0x1b) {
      out += "\\e";
    } else if (ch < 0x20 || ch == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", ch);
      out += code;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

}  // namespace

std::string PtyExit::describe() const {
  if (!ended) return "still running";
  if (exited) return "exited with status " + std::to_string(code);
  return "ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
}

PtyTerminal::PtyTerminal(PtyOptions options) : options_(std::move(options)) {
  // Replies a terminal sends on its own (to a status request) go to the program, as from a real
  // terminal.
  emulator_ = std::make_unique<VtermReader>(
      options_.rows, options_.columns,
      VtermOptions{.boldIsBright = true, .reply = [this](std::string_view bytes) {
                     if (masterOpen_ && options_.answers) {
                       (void)!::write(master_, bytes.data(), bytes.size());
                     }
                   }});

  // Everything the child needs is made before the fork; after it, only system calls.
  std::vector<std::string> environment;
  auto named = [this](std::string_view entry) {
    for (const auto& [name, value] : options_.environment) {
      if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
        return true;
      }
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // A multiplexer or Windows Terminal the harness runs in is not the terminal it plays.
    if (text.starts_with("WEATHER_") || text.starts_with("TERM=") || text.starts_with("LINES=") ||
        text.starts_with("COLUMNS=") || text.starts_with("TMUX=") || text.starts_with("STY=") ||
        text.starts_with("WT_SESSION=") || named(text)) {
      continue;
    }
    environment.emplace_back(text);
  }
  if (!named("TERM=")) environment.emplace_back("TERM=xterm-256color");
  for (const auto& [name, value] : options_.environment) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string argv0 = options_.argv0;
  char* argv[] = {argv0.data(), nullptr};

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.columns);
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  masterOpen_ = true;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave, &originalMode_);

  int eventPipe[2];
  if (::pipe2(eventPipe, O_CLOEXEC) != 0) {
    ::close(slave);
    ::close(master_);
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
  started_ = PtyClock::now();
  leaderPid_ = ::fork();
  if (leaderPid_ == 0) {
    runSessionLeader(slave, eventPipe[1], options_.program.c_str(), argv, envp.data(),
                     options_.directory.c_str());
  }
  ::close(slave);
  ::close(eventPipe[1]);
  events_ = eventPipe[0];
  if (leaderPid_ < 0) {
    ::close(events_);
    ::close(master_);
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  }
  ::fcntl(events_, F_SETFL, ::fcntl(events_, F_GETFL) | O_NONBLOCK);

  const auto deadline = PtyClock::now() + std::chrono::seconds(10);
  while (programPid_ < 0 && PtyClock::now() < deadline &&
         pump(milliseconds(remainingMs(deadline)))) {
  }
  if (programPid_ < 0) {
    if (leaderPid_ > 0) ::kill(leaderPid_, SIGKILL);
    reapLeader();
    if (events_ >= 0) ::close(events_);
    ::close(master_);
    throw std::runtime_error("the session leader did not start the program");
  }
}

void PtyTerminal::end(std::string_view key, int sig) {
  if (!key.empty()) {
    send(key);
  } else if (sig != 0) {
    signal(sig);
  } else {
    closeTerminal();
  }
}

PtyTerminal::~PtyTerminal() {
  if (!exit_.ended && programPid_ > 0 && leaderPid_ > 0) {
    ::kill(programPid_, SIGKILL);
    waitForExit(milliseconds(5000));
  }
  if (leaderPid_ > 0) {
    ::kill(leaderPid_, SIGKILL);
    reapLeader();
  }
  if (events_ >= 0) ::close(events_);
  if (masterOpen_) ::close(master_);
}

void PtyTerminal::send(std::string_view bytes) {
  const auto deadline = PtyClock::now() + std::chrono::seconds(10);
  while (!bytes.empty()) {
    if (!masterOpen_) throw std::runtime_error("send: the terminal is closed");
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error(std::string("send: ") + std::strerror(errno));
    }
    if (PtyClock::now() >= deadline) throw std::runtime_error("send: the program reads nothing");
    // The program's input is full: read its output meanwhile, so that it can go on.
    pollfd fd{master_, static_cast<short>(POLLOUT | (outputEnded_ ? 0 : POLLIN)), 0};
    if (::poll(&fd, 1, remainingMs(deadline)) > 0 && (fd.revents & POLLIN) != 0) readOutput();
  }
}

bool PtyTerminal::pump(milliseconds timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  const bool watchOutput = masterOpen_ && !outputEnded_;
  if (watchOutput) fds[count++] = {master_, POLLIN, 0};
  if (events_ >= 0) fds[count++] = {events_, POLLIN, 0};
  if (count == 0) return false;
  const int ready = ::poll(fds, count, static_cast<int>(timeout.count()));
  if (ready < 0) {
    if (errno == EINTR) return true;
    throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
  }
  nfds_t index = 0;
  if (watchOutput) {
    if (fds[index].revents != 0) readOutput();
    ++index;
  }
  if (index < count && fds[index].revents != 0) readEvents();
  return true;
}

void PtyTerminal::readOutput() {
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count > 0) {
      output_.append(buffer, static_cast<std::size_t>(count));
      arrivals_.emplace_back(output_.size(), PtyClock::now());
      emulator_->feed(std::string_view(buffer, static_cast<std::size_t>(count)));
      scanFrames();
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    // End of file, or EIO: no process holds the terminal's other side any more.
    outputEnded_ = true;
    return;
  }
}

void PtyTerminal::scanFrames() {
  for (;;) {
    const std::size_t at = output_.find("\x1b[?2026", scanned_);
    if (at == std::string::npos) {
      // A mark cut in two by a read is looked at again with the rest.
      scanned_ = std::max(scanned_, output_.size() - std::min(output_.size(), kMarkLength - 1));
      return;
    }
    if (at + kMarkLength > output_.size()) {
      scanned_ = at;
      return;
    }
    const std::string_view mark(output_.data() + at, kMarkLength);
    if (mark == kFrameOpen) {
      frameOpen_ = true;
    } else if (mark == kFrameClose && frameOpen_) {
      frameOpen_ = false;
      frameEnds_.push_back(at + kMarkLength);
    }
    scanned_ = at + kMarkLength;
  }
}

void PtyTerminal::readEvents() {
  char buffer[sizeof(LeaderEvent) * 8];
  for (;;) {
    const ssize_t count = ::read(events_, buffer, sizeof buffer);
    if (count > 0) {
      eventBuffer_.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) break;
    // The leader is gone: it has reported all there is.
    ::close(events_);
    events_ = -1;
    reapLeader();
    break;
  }
  while (eventBuffer_.size() >= sizeof(LeaderEvent)) {
    LeaderEvent event{};
    std::memcpy(&event, eventBuffer_.data(), sizeof event);
    eventBuffer_.erase(0, sizeof event);
    switch (event.kind) {
      case EventKind::started:
        programPid_ = event.pid;
        break;
      case EventKind::stopped:
        stopped_ = true;
        break;
      case EventKind::continued:
        stopped_ = false;
        break;
      case EventKind::ended:
        stopped_ = false;
        exit_.ended = true;
        exit_.exited = WIFEXITED(event.status);
        exit_.code = exit_.exited ? WEXITSTATUS(event.status) : -1;
        exit_.signal = WIFSIGNALED(event.status) ? WTERMSIG(event.status) : 0;
        exit_.usage = event.usage;
        exit_.when = PtyClock::now();
        break;
    }
  }
}

void PtyTerminal::reapLeader() {
  if (leaderPid_ <= 0) return;
  // The leader exits right after its last report, or was just sent SIGKILL.
  int status = 0;
  while (::waitpid(leaderPid_, &status, 0) < 0 && errno == EINTR) {
  }
  leaderPid_ = -1;
}

bool PtyTerminal::waitUntil(const std::function<bool()>& until, milliseconds deadline) {
  const auto end = PtyClock::now() + deadline;
  for (;;) {
    if (!frameOpen_ && until()) return true;
    if (PtyClock::now() >= end) return false;
    if (!pump(milliseconds(remainingMs(end)))) return !frameOpen_ && until();
  }
}

bool PtyTerminal::waitForText(std::string_view text, milliseconds deadline) {
  return waitUntil([&] { return screen().contains(text); }, deadline);
}

bool PtyTerminal::waitForRow(int row, std::string_view text, milliseconds deadline) {
  return waitUntil([&] { return rowText(row).find(text) != std::string::npos; }, deadline);
}

bool PtyTerminal::waitForScreen(const TermScreen& wanted, milliseconds deadline) {
  return waitUntil([&] { return screen() == wanted; }, deadline);
}

void PtyTerminal::drain(milliseconds period) {
  const auto end = PtyClock::now() + period;
  while (PtyClock::now() < end && pump(milliseconds(remainingMs(end)))) {
  }
}

TermScreen PtyTerminal::screen() const {
  return emulator_->screen();
}

TermCell PtyTerminal::cell(int row, int column) const {
  return emulator_->cell(row, column);
}

bool PtyTerminal::altScreen() const {
  return emulator_->altScreen();
}

bool PtyTerminal::cursorVisible() const {
  return emulator_->cursorVisible();
}

std::string PtyTerminal::rowText(int row) const {
  return screen().rowText(row);
}

PtyClock::time_point PtyTerminal::arrival(std::size_t offset) const {
  if (offset == 0) return started_;
  const auto found =
      std::lower_bound(arrivals_.begin(), arrivals_.end(), offset,
                       [](const auto& chunk, std::size_t wanted) { return chunk.first < wanted; });
  return found == arrivals_.end() ? PtyClock::time_point::max() : found->second;
}

termios PtyTerminal::mode() const {
  termios now{};
  // On the terminal's side, the mode read is the program's side's mode.
  if (!masterOpen_ || ::tcgetattr(master_, &now) != 0) {
    throw std::runtime_error("mode: the terminal is closed");
  }
  return now;
}

void PtyTerminal::resize(int rows, int columns) {
  emulator_->resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) {
    throw std::runtime_error(std::string("TIOCSWINSZ: ") + std::strerror(errno));
  }
}

void PtyTerminal::signal(int sig) {
  ::kill(programPid_, sig);
}

void PtyTerminal::closeTerminal() {
  if (!masterOpen_) return;
  ::close(master_);
  masterOpen_ = false;
}

bool PtyTerminal::waitForStop(milliseconds deadline) {
  const auto end = PtyClock::now() + deadline;
  while (!stopped_ && !exit_.ended && PtyClock::now() < end) {
    if (!pump(milliseconds(remainingMs(end)))) break;
  }
  return stopped_;
}

bool PtyTerminal::waitForContinue(milliseconds deadline) {
  const auto end = PtyClock::now() + deadline;
  while (stopped_ && !exit_.ended && PtyClock::now() < end) {
    if (!pump(milliseconds(remainingMs(end)))) break;
  }
  return !stopped_ && !exit_.ended;
}

bool PtyTerminal::waitForExit(milliseconds deadline) {
  const auto end = PtyClock::now() + deadline;
  // The end is reported first; what the program wrote before it may still be on its way, and
  // is all read when the terminal's side reads the end of the output.
  while ((!exit_.ended || (masterOpen_ && !outputEnded_)) && PtyClock::now() < end) {
    if (!pump(milliseconds(remainingMs(end)))) break;
  }
  return exit_.ended;
}

long PtyTerminal::peakResidentKiB() const {
  if (exit_.ended || programPid_ <= 0) return -1;
  const std::string path = "/proc/" + std::to_string(programPid_) + "/status";
  std::FILE* status = std::fopen(path.c_str(), "r");
  if (status == nullptr) return -1;
  long kib = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

long long PtyTerminal::cpuNanoseconds() const {
  if (exit_.ended || programPid_ <= 0) return -1;
  const std::string path = "/proc/" + std::to_string(programPid_) + "/schedstat";
  std::FILE* schedstat = std::fopen(path.c_str(), "r");
  if (schedstat == nullptr) return -1;
  long long nanoseconds = -1;
  if (std::fscanf(schedstat, "%lld", &nanoseconds) != 1) nanoseconds = -1;
  std::fclose(schedstat);
  return nanoseconds;
}

std::string PtyTerminal::describe() const {
  std::string out = screen().picture();
  out += "program: " + exit_.describe() + (stopped_ ? ", stopped" : "") + "\n";
  out += "bytes received: " + std::to_string(output_.size()) + "; last ones: ";
  const std::size_t tail = std::min<std::size_t>(output_.size(), 300);
  out += escaped(std::string_view(output_).substr(output_.size() - tail));
  out += "\n";
  return out;
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

}  // namespace weather::testing
