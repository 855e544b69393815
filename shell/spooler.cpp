// The print queue. Every lp is a child that the suite never waits on while a dialogue runs: its
// job goes into a pipe large enough to hold it, its end is noticed at a later wait, and only the
// suite's end waits, for a bounded time. lp's exit status is the only word taken on whether the
// job reached the queue; anything but 0 sends the job to a file.
#include "shell/spooler.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "shell/print_files.h"
#include "shell/printer.h"

namespace weather {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFallbackName = "weather-printout.txt";
// While the suite ends, submissions are looked at this often at the least.
constexpr std::chrono::milliseconds kFinishStep{10};

std::string durationText(std::chrono::milliseconds span) {
  if (span.count() % 1000 == 0) return std::to_string(span.count() / 1000) + " s";
  return std::to_string(span.count()) + " ms";
}

// The last line lp wrote that holds more than blanks.
std::string lastLine(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos) return {};
  text = text.substr(0, end + 1);
  const std::size_t start = text.find_last_of('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

void addOnce(std::vector<std::string>& paths, const std::string& path) {
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
}

}  // namespace

SpoolerSettings spoolerSettingsFor(const PrinterPlaces& places) {
  SpoolerSettings settings;
  settings.file = places.printerFile;
  settings.searchPath = places.searchPath;
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  settings.fallbacks.push_back(error ? std::string(kFallbackName)
                                     : (here / kFallbackName).string());
  if (places.home && !places.home->empty()) {
    const std::string inHome = (std::filesystem::path(*places.home) / kFallbackName).string();
    if (inHome != settings.fallbacks.front()) settings.fallbacks.push_back(inHome);
  }
  settings.journal = journalFolderFor(places.stateHome, places.home);
  return settings;
}

PrintSpooler::PrintSpooler(SpoolerSettings settings)
    : settings_(std::move(settings)), journal_(settings_.journal) {
  report_.tried = settings_.fallbacks;
  report_.heldIn = journal_.folder();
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
  } else if (std::optional<std::string> problem =
                 appendToFile(settings_.file, text, PrintFile::named)) {
    missed(text, *problem, std::nullopt);
  } else {
    ++report_.delivered;
  }
}

void PrintSpooler::poll() {
  for (Submission& submission : submissions_) {
    if (submission.ended) continue;
    submission.lp.feed(submission.text, submission.written);
    submission.lp.readErrors();
    submission.ended = submission.lp.reap();
  }
  settleInOrder();
}

bool PrintSpooler::settleWithin(std::chrono::milliseconds bound,
                                const std::function<bool()>& stopWaiting) {
  const Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    poll();
    if (submissions_.empty()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || (stopWaiting && stopWaiting())) return false;
    waitForNews(std::min(left, kFinishStep));
  }
}

void PrintSpooler::stopOutstanding(const std::string& why) {
  for (Submission& submission : submissions_) {
    if (submission.ended) continue;
    submission.lp.stop();
    submission.ended = true;
    submission.failure = why;
  }
  settleInOrder();
}

void PrintSpooler::finish(std::chrono::milliseconds bound) {
  endJob();
  if (!settleWithin(bound)) {
    stopOutstanding(commandName() + " did not finish within " + durationText(bound));
  }
}

void PrintSpooler::submit(std::string text) {
  Submission submission;
  submission.text = std::move(text);
  // On the disk before lp sees it: from here on no ending of the suite can lose the job.
  submission.entry = journal_.keep(submission.text);
  if (!submission.entry) submission.copiedTo = copyAtOnce(submission.text);
  const std::optional<std::string> program = findCommand(settings_.command, settings_.searchPath);
  std::optional<std::string> problem = commandName() + " was not found";
  if (program) problem = submission.lp.start(*program, commandName(), submission.text.size());
  if (problem) {
    // A job that cannot even reach lp still waits its turn behind the jobs printed before it.
    submission.ended = true;
    submission.failure = *problem;
  } else {
    submission.lp.feed(submission.text, submission.written);
  }
  submissions_.push_back(std::move(submission));
  settleInOrder();
}

void PrintSpooler::settleInOrder() {
  while (!submissions_.empty() && submissions_.front().ended) {
    settle(submissions_.front());
    submissions_.pop_front();
  }
}

void PrintSpooler::settle(Submission& submission) {
  const int status = submission.lp.status();
  const bool whole = submission.written == submission.text.size() && !submission.lp.broken();
  if (submission.failure.empty() && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      whole) {
    ++report_.delivered;
    if (submission.entry) journal_.forget(*submission.entry);
    return;
  }
  missed(submission.text, whyMissed(submission), std::move(submission.entry), submission.copiedTo);
}

std::string PrintSpooler::whyMissed(const Submission& submission) const {
  if (!submission.failure.empty()) return submission.failure;
  if (std::string said = lastLine(submission.lp.said()); !said.empty()) return said;
  const int status = submission.lp.status();
  if (status < 0) return "the end of " + commandName() + " went unseen";
  if (WIFSIGNALED(status)) {
    return commandName() + " was ended by signal " + std::to_string(WTERMSIG(status));
  }
  if (WEXITSTATUS(status) != 0) {
    return commandName() + " ended with status " + std::to_string(WEXITSTATUS(status));
  }
  return commandName() + " ended before taking the whole job";
}

// The journal could not keep the job, so it goes to the fallback file at once, as if lp had
// refused it: a job is safe from the moment it is complete, whatever becomes of lp or the suite.
// Should lp take it after all, it is on paper and in the file.
std::optional<std::string> PrintSpooler::copyAtOnce(const std::string& text) {
  if (report_.journalProblem.empty()) report_.journalProblem = journal_.problem();
  for (const std::string& path : settings_.fallbacks) {
    if (appendToFile(path, text, PrintFile::own)) continue;
    ++report_.copied;
    addOnce(report_.copiedTo, path);
    return path;
  }
  ++report_.unprotected;
  return std::nullopt;
}

void PrintSpooler::missed(const std::string& text, const std::string& reason,
                          std::optional<std::string> entry,
                          const std::optional<std::string>& copiedTo) {
  if (report_.reason.empty()) report_.reason = reason;
  if (copiedTo) {
    ++report_.kept;  // it went to the file when the journal could not keep it
    addOnce(report_.keptIn, *copiedTo);
    return;
  }
  for (const std::string& path : settings_.fallbacks) {
    if (appendToFile(path, text, PrintFile::own)) continue;
    ++report_.kept;
    addOnce(report_.keptIn, path);
    if (entry) journal_.forget(*entry);
    return;
  }
  // No file takes it: the journal keeps it for a later start, which moves it to a file.
  if (!entry) entry = journal_.keep(text);
  if (entry) {
    ++report_.held;
  } else {
    ++report_.lost;
  }
}

void PrintSpooler::waitForNews(std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  for (const Submission& submission : submissions_) {
    if (submission.ended) continue;
    if (submission.lp.input() >= 0) fds.push_back({submission.lp.input(), POLLOUT, 0});
    if (submission.lp.errors() >= 0) fds.push_back({submission.lp.errors(), POLLIN, 0});
  }
  // An ended lp closes its error pipe, which wakes this wait; one that closed it earlier is
  // looked at again after the timeout.
  ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
}

std::string PrintSpooler::commandName() const {
  const std::size_t slash = settings_.command.rfind('/');
  return slash == std::string::npos ? settings_.command : settings_.command.substr(slash + 1);
}

}  // namespace weather
