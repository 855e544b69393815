// A real terminal for the end-to-end tests and the benchmarks: the program runs in a
// pseudo-terminal, and everything it writes is fed to a terminal emulator (libvterm) whose
// screen, colours and modes can be read back.
//
// The program runs as a job of its own in the terminal's session, the way a shell starts it: a
// small session leader owns the terminal and starts the program in a process group of its own,
// in the foreground. That matters for Ctrl-Z: the kernel does not stop a process group that has
// no parent in its session, so a program started directly as the session leader could never be
// suspended. The session leader reports the program's stops, continues and end (with its wait
// status and resource usage) to the harness through a pipe; it ignores the hang-up itself, so
// that a closed terminal is noticed by the program alone.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace weather::testing {

using PtyClock = std::chrono::steady_clock;

struct PtyOptions {
  std::string program;  // path of the executable
  std::string argv0;    // the name it is started under
  // Set in the program's environment, over what the harness's environment holds. TERM is
  // xterm-256color unless named here, and the suite's own variables (WEATHER_*) and those that
  // tell of a terminal in between (TMUX, STY, WT_SESSION) are never inherited, so a run depends
  // only on what the caller names here.
  std::vector<std::pair<std::string, std::string>> environment;
  int rows = 25;
  int columns = 80;
  // The folder the program starts in; empty: the harness's own.
  std::string directory;
  // The emulator answers the program's questions at once, as a terminal beside it does; false:
  // its answers are dropped, and the test answers with send(), as slowly as a far link would.
  bool answers = true;
};

// How the program ended, from its own wait status.
struct PtyExit {
  bool ended = false;
  bool exited = false;  // ended by exit(); `code` holds the status
  int code = -1;
  int signal = 0;  // the signal that ended it, when it did not exit
  rusage usage{};  // the program's own resource usage
  PtyClock::time_point when{};
  std::string describe() const;
};

class PtyTerminal {
 public:
  // Starts the program; throws std::runtime_error when the terminal or the processes cannot be
  // made.
  explicit PtyTerminal(PtyOptions options);
  // Ends a program still running (SIGKILL) and reaps everything.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  pid_t pid() const { return programPid_; }
  PtyClock::time_point started() const { return started_; }

  // Types bytes, as a user at the keyboard would; output is read meanwhile, so a program busy
  // writing never blocks the typing.
  void send(std::string_view bytes);

  // Reads what the program writes, until `until` holds or the deadline passes. The condition is
  // tested only between frames (never inside an unfinished synchronized update), so it never
  // sees half a screen. Returns whether it held.
  bool waitUntil(const std::function<bool()>& until, std::chrono::milliseconds deadline);
  bool waitForText(std::string_view text, std::chrono::milliseconds deadline);
  bool waitForRow(int row, std::string_view text, std::chrono::milliseconds deadline);
  bool waitForScreen(const TermScreen& wanted, std::chrono::milliseconds deadline);
  // Reads for `period` (or until the program ends); for measuring, never for synchronizing.
  void drain(std::chrono::milliseconds period);

  TermScreen screen() const;
  TermCell cell(int row, int column) const;
  std::string rowText(int row) const;
  bool altScreen() const;
  bool cursorVisible() const;

  // Everything the program wrote, byte for byte, and the moment each byte arrived.
  const std::string& output() const { return output_; }
  std::size_t bytesReceived() const { return output_.size(); }
  void mark() { mark_ = output_.size(); }
  std::size_t markedAt() const { return mark_; }
  std::size_t bytesSinceMark() const { return output_.size() - mark_; }
  PtyClock::time_point arrival(std::size_t offset) const;
  // Where each synchronized update ended (the offset just past its closing mark), in order.
  const std::vector<std::size_t>& frameEnds() const { return frameEnds_; }
  bool insideFrame() const { return frameOpen_; }

  // The terminal's mode now, and as it was before the program started.
  termios mode() const;
  const termios& originalMode() const { return originalMode_; }

  // Changes the terminal's size, as a terminal window does when it is resized: the emulator
  // first, then the pseudo-terminal, whose kernel driver sends SIGWINCH to the foreground job.
  void resize(int rows, int columns);
  void signal(int sig);
  // Closes the terminal's side of the pseudo-terminal, as a terminal window that goes away.
  void closeTerminal();
  // Tells the program to end the way a user would: types `key` when there is one, else sends
  // `sig` when there is one, else closes the terminal.
  void end(std::string_view key, int sig);

  bool waitForStop(std::chrono::milliseconds deadline);
  bool waitForContinue(std::chrono::milliseconds deadline);
  bool stopped() const { return stopped_; }
  bool waitForExit(std::chrono::milliseconds deadline);
  const PtyExit& exit() const { return exit_; }

  // The program's peak resident memory so far (VmHWM), in KiB; -1 once it is gone. Unlike the
  // ru_maxrss of its end, it counts the program's own memory only: the kernel carries into
  // ru_maxrss the resident size of the process that forked it, as it stood at the exec.
  long peakResidentKiB() const;
  // The CPU time the program has run so far, in nanoseconds, from the scheduler's own count
  // (/proc/<pid>/schedstat); -1 once it is gone or where the kernel does not keep the count.
  long long cpuNanoseconds() const;

  // The screen, the mode flags and how the program stands: for failure messages.
  std::string describe() const;

 private:
  // Waits up to `timeout` for output or news from the session leader, and takes what came.
  // Returns false when there is nothing left to wait for.
  bool pump(std::chrono::milliseconds timeout);
  void readOutput();
  void readEvents();
  void scanFrames();
  void reapLeader();

  PtyOptions options_;
  std::unique_ptr<VtermReader> emulator_;
  int master_ = -1;
  int events_ = -1;
  pid_t leaderPid_ = -1;
  pid_t programPid_ = -1;
  PtyClock::time_point started_{};
  termios originalMode_{};
  bool masterOpen_ = false;
  bool outputEnded_ = false;
  bool stopped_ = false;
  PtyExit exit_;
  std::string output_;
  std::string eventBuffer_;
  std::vector<std::pair<std::size_t, PtyClock::time_point>> arrivals_;
  std::size_t mark_ = 0;
  std::size_t scanned_ = 0;
  bool frameOpen_ = false;
  std::vector<std::size_t> frameEnds_;
};

// True when two terminal modes would make the terminal behave the same.
bool sameMode(const termios& a, const termios& b);

}  // namespace weather::testing
