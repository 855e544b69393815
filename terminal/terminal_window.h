// The terminal's window: its size as the driver reports it (read here and nowhere else), a
// resize drawn once the size has settled, and the notice shown while the screen does not fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace weather {

// The window as the terminal's driver reports it (TIOCGWINSZ); 0 where unknown.
struct WindowSize {
  int columns = 0, rows = 0, pixelWidth = 0, pixelHeight = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size of the window of the terminal on `fd`; none when the driver does not tell.
std::optional<WindowSize> readWindowSize(int fd);

// A resize is drawn once the window has kept its new size this long, so that dragging a window's
// edge, which sends a stream of sizes, repaints once rather than at every step.
inline constexpr std::int64_t kResizeSettleMicroseconds = 100'000;

// The window's size as last read, and whether a resize waits to be drawn. Time is passed in.
class TerminalWindow {
 public:
  const WindowSize& size() const { return size_; }
  // Takes the size read at `nowUs`. A size that differs from the last one waits to be drawn
  // whole (the terminal may have cut or moved what it showed at any size on the way, even when
  // the size came back to where it was); one that does not changes nothing: window managers
  // and multiplexers send resizes that change nothing, and each would cost a whole picture.
  void take(WindowSize size, std::int64_t nowUs);
  // Has a resize whose size has kept since kResizeSettleMicroseconds count as drawn; gives
  // whether one had.
  bool settle(std::int64_t nowUs);
  // Microseconds until a waiting resize has settled; -1 when none waits.
  std::int64_t usUntilSettled(std::int64_t nowUs) const;
  // Everything is drawn now at the size as it stands: no resize waits any more.
  void drawn() { resizedAt_ = 0; }
  // Whether a screen `width` columns wide and 25 rows high fits; a window that does not tell
  // its size is taken to be large enough.
  bool fits(int width) const;
  // The text asking for a window large enough for a screen `width` columns wide.
  std::string notice(int width) const;

 private:
  WindowSize size_;
  // When the last resize that changed the size came; 0 when none waits to be drawn.
  std::int64_t resizedAt_ = 0;
};

}  // namespace weather
