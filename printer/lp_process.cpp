// lp as a child process. It leads a session and process group of its own, so that neither the
// terminal's keys nor its hang-up reach it, and so that stopping it ends whatever it started.
#include "printer/lp_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace weather {

namespace {

// The last of what lp says is the reason given to the user; a kilobyte is more than any of its
// messages.
constexpr std::size_t kSaidKept = 1024;
// A pipe holds 64 KiB unless grown; Linux lets any process grow one to 1 MiB, far above a job.
constexpr std::size_t kPipeDefault = 64 * 1024;
constexpr std::size_t kPipeLargest = 1024 * 1024;
// Signals lp starts with in their default state: the suite catches or ignores these, and an
// ignored signal would stay ignored across the exec.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGCHLD};
// Where programs are looked for when there is no PATH at all.
constexpr std::string_view kSystemPath = "/usr/local/bin:/usr/bin:/bin";

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Writes to lp's pipe without the SIGPIPE a reader that is gone would raise: the signal is
// blocked for the write and taken back if the write raised it.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeSignal;
  sigset_t saved;
  sigset_t pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written = 0;
  do {
    written = ::write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  const int writeError = errno;
  if (written < 0 && writeError == EPIPE && !alreadyPending) {
    const timespec noWait{};
    while (::sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  errno = writeError;
  return written;
}

// Both ends of a new pipe, or the error that prevented it.
int makePipe(OwnedFd& readEnd, OwnedFd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  readEnd = OwnedFd(fds[0]);
  writeEnd = OwnedFd(fds[1]);
  return 0;
}

// Starts `program` with `input` as its standard input, its errors into `errors` and its output
// nowhere, in a session of its own. Gives the error number of a failed start, else 0.
int spawnDetached(const std::string& program, std::string name, int input, int errors, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : kDefaultSignals) sigaddset(&defaults, sig);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // "-s": no request id on lp's output; "-t": the job's name in the queue.
  std::string silent = "-s";
  std::string titleFlag = "-t";
  std::string title = "weather";
  char* argv[] = {name.data(), silent.data(), titleFlag.data(), title.data(), nullptr};
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

void keepChildStatuses() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) == 0 &&
      (current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0)) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
  }
}

std::optional<std::string> findCommand(const std::string& name,
                                       std::optional<std::string_view> searchPath) {
  if (name.find('/') != std::string::npos) return name;
  std::string_view folders = searchPath.value_or(kSystemPath);
  while (!folders.empty() || searchPath.has_value()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (folder.starts_with('/')) {
      std::string candidate(folder);
      if (!candidate.ends_with('/')) candidate += '/';
      candidate += name;
      if (isExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

LpProcess::~LpProcess() {
  if (running()) stop();
}

LpProcess::LpProcess(LpProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      ended_(other.ended_),
      broken_(other.broken_),
      status_(other.status_),
      input_(std::move(other.input_)),
      errors_(std::move(other.errors_)),
      said_(std::move(other.said_)) {}

std::optional<std::string> LpProcess::start(const std::string& program, const std::string& name,
                                            std::size_t jobSize) {
  OwnedFd lpInput, lpErrors;
  if (const int error = makePipe(lpInput, input_); error != 0) {
    return "no pipe for " + name + ": " + std::strerror(error);
  }
  if (const int error = makePipe(errors_, lpErrors); error != 0) {
    input_.reset();
    return "no pipe for " + name + ": " + std::strerror(error);
  }
  ::fcntl(input_.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(errors_.get(), F_SETFL, O_NONBLOCK);
  // The whole job fits in the pipe, so it is written now and lp has all of it whenever it reads;
  // where the pipe cannot grow, the rest is written at later waits.
  if (jobSize > kPipeDefault) {
    ::fcntl(input_.get(), F_SETPIPE_SZ, static_cast<int>(std::min(jobSize, kPipeLargest)));
  }
  const int error = spawnDetached(program, name, lpInput.get(), lpErrors.get(), pid_);
  if (error != 0) {
    pid_ = -1;
    input_.reset();
    errors_.reset();
    if (error == ENOENT) return name + " was not found";
    return name + " could not be started: " + std::strerror(error);
  }
  return std::nullopt;
}

void LpProcess::feed(std::string_view text, std::size_t& written) {
  if (!input_) return;
  while (written < text.size()) {
    const ssize_t count =
        writeWithoutSigpipe(input_.get(), text.data() + written, text.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EAGAIN) {
      return;  // the pipe is full; lp reads on, and the rest goes at a later wait
    } else {
      broken_ = true;
      break;
    }
  }
  input_.reset();  // the end of the job's text
}

void LpProcess::readErrors() {
  char buffer[512];
  while (errors_) {
    const ssize_t count = ::read(errors_.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    if (count <= 0) {
      errors_.reset();
      return;
    }
    said_.append(buffer, static_cast<std::size_t>(count));
    if (said_.size() > 2 * kSaidKept) said_.erase(0, said_.size() - kSaidKept);
  }
}

bool LpProcess::reap() {
  if (!running()) return true;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  // ECHILD: someone else took lp's status; without its word the job is not taken as printed.
  ended(result == pid_ ? status : -1);
  return true;
}

void LpProcess::stop() {
  if (!running()) return;
  // lp leads a session and a process group of its own: whatever it started ends with it.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  ended(result == pid_ ? status : -1);
}

void LpProcess::ended(int status) {
  ended_ = true;
  status_ = status;
  readErrors();
  input_.reset();
  errors_.reset();
}

}  // namespace weather
