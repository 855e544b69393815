// The one owner of the terminal while the suite uses it: its mode (raw, with the signal keys
// kept), the alternate screen, the signal handlers that give it back on a fault or a
// suspension, and the global those handlers read. What gives the terminal back comes from the
// renderer (a view that shows pictures must take them away), so a new view never edits this.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace weather {

// The longest enter and leave strings the guard holds. Its signal handlers may not allocate, so
// it keeps them in fixed buffers; a longer string is refused, since a leave string cut short
// would leave the terminal half restored.
inline constexpr std::size_t kMaxEnterBytes = 128;
inline constexpr std::size_t kMaxLeaveBytes = 160;

// Thrown when the terminal cannot be taken over at all.
struct TerminalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TerminalGuard {
 public:
  // Takes the terminal on `in` and `out`: raw mode, then `enter`. `leave` gives it back. Throws
  // TerminalError, with the terminal untouched, when either string is longer than its bound.
  TerminalGuard(int in, int out, std::string_view enter, std::string_view leave);
  // Gives the terminal back: `leave`, then the mode it had.
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // What gives the terminal back from now on, on every way out. Throws TerminalError, keeping the
  // leave string it had, when `leave` is longer than its bound.
  void setLeave(std::string_view leave);

  // Readable when a resize or a return from a suspension came.
  int wakeFd() const;
  // What came since the last call.
  struct News {
    bool resized = false;
    bool resumed = false;
  };
  News takeNews();
};

}  // namespace weather
