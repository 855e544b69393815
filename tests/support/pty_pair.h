// A pseudo-terminal of 80 x 25 cells for tests that play its other end themselves: the device or
// guard under test gets the terminal's side, the test reads what was written and types replies.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace weather::testing {

class PtyPair {
 public:
  PtyPair() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~PtyPair() {
    ::close(slave_);
    ::close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The terminal's side, as the program under test sees it.
  int terminal() const { return slave_; }
  // Everything written to the terminal since the last call.
  std::string drain() const {
    std::string bytes;
    char buffer[4096];
    for (ssize_t count; (count = ::read(master_, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }
  // Types `bytes` on the terminal, as its user or the terminal's replies would.
  bool type(std::string_view bytes) const {
    return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace weather::testing
