// One lp process and its two pipes: the job's text goes into its standard input, what it says on
// standard error is kept for the reason a job missed the printer. It is started without a shell,
// in a session of its own, and never waited on while a dialogue runs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "printer/owned_fd.h"

namespace weather {

// Where the program `name` is on `searchPath` (a PATH value), or nothing. Only absolute folders
// are searched: an empty or relative element would run a program from the current folder. A
// name holding a slash is taken as it is. With no PATH at all, the system's folders are searched.
std::optional<std::string> findCommand(const std::string& name,
                                       std::optional<std::string_view> searchPath);

// lp's exit status is its word on the job: with SIGCHLD ignored (a setting a program can inherit
// from whoever started it) the kernel would reap lp unseen. The executable calls this once at its
// start, before any lp is started, to give SIGCHLD its default; nothing else changes it.
void keepChildStatuses();

class LpProcess {
 public:
  LpProcess() = default;
  // A running lp is ended with its object: no lp outlives the suite's printer.
  ~LpProcess();
  LpProcess(LpProcess&& other) noexcept;
  LpProcess& operator=(LpProcess&&) = delete;
  LpProcess(const LpProcess&) = delete;
  LpProcess& operator=(const LpProcess&) = delete;

  // Starts `program` (a path) under `name` for a job of `jobSize` bytes; gives why it could not
  // start, in words that call it `name`.
  std::optional<std::string> start(const std::string& program, const std::string& name,
                                   std::size_t jobSize);
  // Writes what lp's pipe takes of `text` from `written` on, without waiting; the pipe is closed
  // once the whole text is in it, or when lp stopped reading (then broken() holds).
  void feed(std::string_view text, std::size_t& written);
  // Keeps what lp has said so far, without waiting.
  void readErrors();
  // Whether lp has ended; its status is taken without waiting.
  bool reap();
  // Ends lp and everything it started, and takes its status.
  void stop();

  bool running() const { return pid_ > 0 && !ended_; }
  bool broken() const { return broken_; }
  // lp's wait status, or -1 when it never started or someone else took its status.
  int status() const { return status_; }
  const std::string& said() const { return said_; }
  // Descriptors to wait on for news: writable input, readable errors (-1 once closed).
  int input() const { return input_.get(); }
  int errors() const { return errors_.get(); }

 private:
  void ended(int status);

  pid_t pid_ = -1;
  bool ended_ = false;
  bool broken_ = false;
  int status_ = -1;
  OwnedFd input_;
  OwnedFd errors_;
  std::string said_;
};

}  // namespace weather
