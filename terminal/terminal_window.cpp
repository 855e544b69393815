// The window's size, read from the terminal's driver; the rest is plain arithmetic on it.
#include "terminal/terminal_window.h"

#include <sys/ioctl.h>

#include <algorithm>

#include "shell/screen.h"

namespace weather {

std::optional<WindowSize> readWindowSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{.columns = size.ws_col,
                    .rows = size.ws_row,
                    .pixelWidth = size.ws_xpixel,
                    .pixelHeight = size.ws_ypixel};
}

void TerminalWindow::take(WindowSize size, std::int64_t nowUs) {
  if (size == size_) return;
  size_ = size;
  // The floor of 1 keeps a resize taken at time 0 from reading as 0, which means no resize waits.
  resizedAt_ = std::max<std::int64_t>(nowUs, 1);
}

bool TerminalWindow::settle(std::int64_t nowUs) {
  // For a resize taken at 50'000, the window settles at 150'000 or later; at 149'999 it still
  // waits.
  if (resizedAt_ == 0 || nowUs - resizedAt_ < kResizeSettleMicroseconds) return false;
  resizedAt_ = 0;
  return true;
}

std::int64_t TerminalWindow::usUntilSettled(std::int64_t nowUs) const {
  if (resizedAt_ == 0) return -1;
  // Clamped at 0, so a settled resize not yet taken by settle() reports no wait rather than a
  // negative one.
  return std::max<std::int64_t>(resizedAt_ + kResizeSettleMicroseconds - nowUs, 0);
}

bool TerminalWindow::fits(int width) const {
  // A rows or columns value of 0, unknown to the driver, counts as fitting.
  if (size_.rows <= 0 || size_.columns <= 0) return true;
  return size_.rows >= Screen::kRows && size_.columns >= width;
}

std::string TerminalWindow::notice(int width) const {
  return "Please make the terminal at least " + std::to_string(width) + " x " +
         std::to_string(Screen::kRows) + " (it is " + std::to_string(size_.columns) + " x " +
         std::to_string(size_.rows) + ").";
}

}  // namespace weather
