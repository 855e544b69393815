// The print spooler. Every lp is a child that the suite never waits on while a dialogue runs:
// its job goes into a pipe large enough to hold it, its end is noticed at a later wait
// (waitpid with WNOHANG), and only the suite's end waits, for a bounded time. lp's exit status is
// the only word taken on whether the job reached the queue; anything but 0 sends the job to a
// file.
#include "shell/spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "shell/printer.h"

extern char** environ;

namespace weather {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFallbackName = "weather-printout.txt";
// The last of what lp says on its standard error is the reason given to the user; its first
// kilobyte is more than any of its messages.
constexpr std::size_t kErrorTextKept = 1024;
// A pipe holds 64 KiB unless grown; Linux lets any process grow one to 1 MiB, far above a job.
constexpr std::size_t kPipeDefault = 64 * 1024;
constexpr std::size_t kPipeLargest = 1024 * 1024;
// While the suite ends, submissions are looked at this often at the least.
constexpr std::chrono::milliseconds kFinishStep{10};
// Signals lp starts with in their default state: the suite ignores SIGPIPE, and a signal it
// ignores would stay ignored across the exec.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGCHLD};

std::string errorText(int error) {
  return std::strerror(error);
}

// Writes to lp's pipe without the SIGPIPE a reader that is gone would raise (it would end a
// process that does not ignore it): the signal is blocked for the write and taken back if the
// write raised it.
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

// Starts `command` without a shell, in a session of its own: it has no controlling terminal, so
// it can neither prompt on the suite's terminal nor be stopped or interrupted by its keys. Its
// standard input is `input`, its output goes nowhere, its errors to `errors`. Gives the error
// number of a failed start, else 0.
int spawnDetached(const std::string& command, int input, int errors, pid_t& pid) {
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
  std::string name = command;
  std::string silent = "-s";
  std::string titleFlag = "-t";
  std::string title = "weather";
  char* argv[] = {name.data(), silent.data(), titleFlag.data(), title.data(), nullptr};
  const int error = ::posix_spawnp(&pid, command.c_str(), &actions, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return error;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The last line lp wrote that holds more than blanks.
std::string lastLine(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos) return {};
  text = text.substr(0, end + 1);
  const std::size_t start = text.find_last_of('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

std::string durationText(std::chrono::milliseconds span) {
  if (span.count() % 1000 == 0) return std::to_string(span.count() / 1000) + " s";
  return std::to_string(span.count()) + " ms";
}

std::string jobsText(int count) {
  return std::to_string(count) + (count == 1 ? " print job" : " print jobs");
}

// "a", "a and b", "a, b and c".
std::string listText(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

SpoolerSettings spoolerSettingsFromEnvironment() {
  SpoolerSettings settings;
  if (const char* file = std::getenv("WEATHER_PRINTER"); file != nullptr && *file != '\0') {
    settings.file = file;
  }
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  settings.fallbacks.push_back(error ? std::string(kFallbackName)
                                     : (here / kFallbackName).string());
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    const std::string inHome = (std::filesystem::path(home) / kFallbackName).string();
    if (inHome != settings.fallbacks.front()) settings.fallbacks.push_back(inHome);
  }
  return settings;
}

std::string appendToFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot write " + path + ": " + errorText(errno);
  std::string reason;
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      reason = "cannot write " + path + ": " + errorText(written < 0 ? errno : ENOSPC);
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0 && reason.empty()) reason = "cannot write " + path + ": " + errorText(errno);
  return reason;
}

std::string printNotice(const PrintReport& report) {
  const int missed = report.kept + report.lost;
  if (missed == 0) return {};
  std::string text = "the printer could not take " + jobsText(missed);
  if (!report.reason.empty()) text += " (" + report.reason + ")";
  const std::string noFile = report.tried.empty()
                                 ? "no file could be written"
                                 : listText(report.tried) + " could not be written";
  if (report.lost == 0) {
    text += (missed == 1 ? "; it is in " : "; they are in ") + listText(report.keptIn);
  } else if (report.kept == 0) {
    text += (missed == 1 ? ", and it is lost: " : ", and they are lost: ") + noFile;
  } else {
    text += "; " + std::to_string(report.kept) + (report.kept == 1 ? " is in " : " are in ") +
            listText(report.keptIn) + ", " + std::to_string(report.lost) + " lost: " + noFile;
  }
  return text;
}

PrintSpooler::PrintSpooler(SpoolerSettings settings) : settings_(std::move(settings)) {
  report_.tried = settings_.fallbacks;
  // lp's exit status is its word on the job: with SIGCHLD ignored (a setting a program can
  // inherit from whoever started it) the kernel would reap lp unseen.
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) == 0 &&
      (current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0)) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
  }
}

PrintSpooler::~PrintSpooler() {
  if (!job_.empty() || !submissions_.empty()) finish(kPrinterExitWait);
}

void PrintSpooler::line(std::string_view cp437Line) {
  job_ += printerText(cp437Line);
}

void PrintSpooler::endJob() {
  if (job_.empty()) return;
  std::string text = std::move(job_);
  job_.clear();
  if (settings_.file.empty()) {
    submit(std::move(text));
    return;
  }
  const std::string reason = appendToFile(settings_.file, text);
  if (reason.empty()) {
    ++report_.delivered;
  } else {
    missed(text, reason);
  }
}

void PrintSpooler::poll() {
  for (Submission& submission : submissions_) {
    if (submission.ended) continue;
    feed(submission);
    drainErrors(submission);
    int status = 0;
    pid_t ended = 0;
    do {
      ended = ::waitpid(submission.pid, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) continue;
    submission.ended = true;
    // ECHILD: someone else took lp's status; without its word the job is not taken as printed.
    submission.status = ended == submission.pid ? status : -1;
    drainErrors(submission);
    closeFd(submission.input);
    closeFd(submission.errors);
  }
  settleInOrder();
}

void PrintSpooler::finish(std::chrono::milliseconds bound) {
  endJob();
  const Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    poll();
    if (submissions_.empty()) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    waitForNews(std::min(left, kFinishStep));
  }
  for (Submission& submission : submissions_) {
    if (submission.ended) continue;
    stop(submission);
    submission.failure = commandName() + " did not finish within " + durationText(bound);
  }
  settleInOrder();
}

void PrintSpooler::submit(std::string text) {
  Submission submission;
  submission.text = std::move(text);
  // A job that cannot even reach lp still waits its turn behind the jobs printed before it.
  auto failed = [&](std::string why) {
    submission.ended = true;
    submission.failure = std::move(why);
    submissions_.push_back(std::move(submission));
    settleInOrder();
  };
  int input[2];
  int errors[2];
  if (::pipe2(input, O_CLOEXEC) != 0) {
    return failed("no pipe for " + commandName() + ": " + errorText(errno));
  }
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(input[0]);
    ::close(input[1]);
    return failed("no pipe for " + commandName() + ": " + errorText(error));
  }
  ::fcntl(input[1], F_SETFL, O_NONBLOCK);
  ::fcntl(errors[0], F_SETFL, O_NONBLOCK);
  // The whole job fits in the pipe, so it is written now and lp has all of it whenever it reads;
  // where the pipe cannot grow, the rest is written at later waits.
  const std::size_t size = submission.text.size();
  if (size > kPipeDefault) {
    ::fcntl(input[1], F_SETPIPE_SZ, static_cast<int>(std::min(size, kPipeLargest)));
  }
  const int error = spawnDetached(settings_.command, input[0], errors[1], submission.pid);
  ::close(input[0]);
  ::close(errors[1]);
  if (error != 0) {
    ::close(input[1]);
    ::close(errors[0]);
    return failed(error == ENOENT ? commandName() + " was not found"
                                  : commandName() + " could not be started: " + errorText(error));
  }
  submission.input = input[1];
  submission.errors = errors[0];
  feed(submission);
  submissions_.push_back(std::move(submission));
}

void PrintSpooler::feed(Submission& submission) {
  if (submission.input < 0) return;
  while (submission.written < submission.text.size()) {
    const ssize_t written =
        writeWithoutSigpipe(submission.input, submission.text.data() + submission.written,
                            submission.text.size() - submission.written);
    if (written > 0) {
      submission.written += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      return;  // the pipe is full; lp reads on, and the rest goes at a later wait
    } else {
      submission.broken = true;
      break;
    }
  }
  closeFd(submission.input);  // the end of the job's text
}

void PrintSpooler::drainErrors(Submission& submission) {
  char buffer[512];
  while (submission.errors >= 0) {
    const ssize_t count = ::read(submission.errors, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) return;
    if (count <= 0) {
      closeFd(submission.errors);
      return;
    }
    submission.errorText.append(buffer, static_cast<std::size_t>(count));
    if (submission.errorText.size() > 2 * kErrorTextKept) {
      submission.errorText.erase(0, submission.errorText.size() - kErrorTextKept);
    }
  }
}

void PrintSpooler::settleInOrder() {
  while (!submissions_.empty() && submissions_.front().ended) {
    settle(submissions_.front());
    submissions_.pop_front();
  }
}

void PrintSpooler::settle(const Submission& submission) {
  const int status = submission.status;
  const bool whole = submission.written == submission.text.size() && !submission.broken;
  if (submission.failure.empty() && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      whole) {
    ++report_.delivered;
    return;
  }
  std::string reason = submission.failure;
  if (reason.empty()) reason = lastLine(submission.errorText);
  if (reason.empty()) {
    if (status < 0) {
      reason = "the end of " + commandName() + " went unseen";
    } else if (WIFSIGNALED(status)) {
      reason = commandName() + " was ended by signal " + std::to_string(WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0) {
      reason = commandName() + " ended with status " + std::to_string(WEXITSTATUS(status));
    } else {
      reason = commandName() + " ended before taking the whole job";
    }
  }
  missed(submission.text, reason);
}

void PrintSpooler::missed(const std::string& text, const std::string& reason) {
  if (report_.reason.empty()) report_.reason = reason;
  for (const std::string& path : settings_.fallbacks) {
    if (!appendToFile(path, text).empty()) continue;
    ++report_.kept;
    if (std::find(report_.keptIn.begin(), report_.keptIn.end(), path) == report_.keptIn.end()) {
      report_.keptIn.push_back(path);
    }
    return;
  }
  ++report_.lost;
}

void PrintSpooler::waitForNews(std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  for (const Submission& submission : submissions_) {
    if (submission.ended) continue;
    if (submission.input >= 0) fds.push_back({submission.input, POLLOUT, 0});
    if (submission.errors >= 0) fds.push_back({submission.errors, POLLIN, 0});
  }
  // An ended lp closes its error pipe, which wakes this wait; one that closed it earlier is
  // looked at again after the timeout.
  ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
}

void PrintSpooler::stop(Submission& submission) {
  // lp leads a session and a process group of its own: whatever it started ends with it.
  if (::kill(-submission.pid, SIGKILL) != 0) ::kill(submission.pid, SIGKILL);
  while (::waitpid(submission.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  submission.ended = true;
  closeFd(submission.input);
  closeFd(submission.errors);
}

std::string PrintSpooler::commandName() const {
  const std::size_t slash = settings_.command.rfind('/');
  return slash == std::string::npos ? settings_.command : settings_.command.substr(slash + 1);
}

}  // namespace weather
