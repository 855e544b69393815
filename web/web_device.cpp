// The web device. A frame is sent only when the page's copy differs from the screen; the bell
// that refused keys ask for goes right after the frame it belongs to, once a burst.
#include "web/web_device.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "terminal/endings.h"

namespace weather {

namespace {

std::int64_t nowMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace

void sendMessage(int channel, std::string_view message) {
  for (;;) {
    const ssize_t sent = ::send(channel, message.data(), message.size(), MSG_NOSIGNAL);
    if (sent >= 0) return;
    if (errno == EINTR) {
      answerEndingSignals();
      continue;
    }
    if (errno == EAGAIN) {
      // A server that stops reading never holds the session's end: an ending signal is answered
      // between the tries.
      answerEndingSignals();
      pollfd fd{channel, POLLOUT, 0};
      ::poll(&fd, 1, 100);
      continue;
    }
    // The message is refused whole and the channel still works: the page can be told.
    if (errno == EMSGSIZE) throw MessageTooLarge{};
    throw ChannelGone{};
  }
}

WebDevice::WebDevice(int channel, WebSettings settings)
    : channel_(channel), settings_(settings), lastKeyUs_(nowMicroseconds()) {
  // A packet must fit the send buffer whole, so the buffer is set, not left to the system's
  // default (which may be smaller than a frame). Failing that, the default stands.
  ::setsockopt(channel_, SOL_SOCKET, SO_SNDBUF, &kChannelSendBuffer, sizeof kChannelSendBuffer);
  // The page knows nothing yet: the first frame sends every cell that is not blank.
  sendMessage(channel_, wire::encodeHello());
}

Key WebDevice::pollKey() {
  if (keys_.empty()) waitForInput(0);
  if (keys_.empty()) return {};
  return keys_.pop();
}

Key WebDevice::waitKey(const Screen& screen) {
  if (keys_.empty()) waitForInput(0);
  for (;;) {
    // Keys typed ahead are handed out without drawing: the page sees the screen once the
    // program has caught up.
    if (!keys_.empty()) return keys_.pop();
    present(screen);
    std::int64_t timeoutUs = -1;
    if (settings_.idle.count() > 0) {
      const std::int64_t left = lastKeyUs_ + settings_.idle.count() * 1000 - nowMicroseconds();
      if (left <= 0) {
        end(wire::EndReason::idle);
        throw SessionIdle{};
      }
      timeoutUs = left;
    }
    waitForInput(timeoutUs);
  }
}

void WebDevice::pause(const Screen& screen, long steps) {
  present(screen);
  const std::int64_t deadline =
      nowMicroseconds() + std::int64_t{std::max(steps, 0L)} * settings_.pauseStepMicroseconds;
  for (std::int64_t left = deadline - nowMicroseconds(); left > 0;
       left = deadline - nowMicroseconds()) {
    waitForInput(left);
  }
}

void WebDevice::present(const Screen& screen) {
  answerEndingSignals();
  // Rows the screen scrolled since the last frame are moved on the page, not sent again.
  std::uint64_t scrolled = screen.scrollCount() - scrollCount_;
  if (screen.resetCount() != resetCount_) scrolled = 0;
  scrollCount_ = screen.scrollCount();
  resetCount_ = screen.resetCount();
  const std::string frame =
      wire::encodeFrame(shown_, wire::pageScreenOf(screen),
                        static_cast<int>(std::min<std::uint64_t>(scrolled, Screen::kScrollRows)));
  if (!frame.empty()) sendMessage(channel_, frame);
  if (!keys_.bell().empty()) sendMessage(channel_, wire::encodeBell());
}

void WebDevice::end(wire::EndReason reason) {
  const auto idle = std::chrono::duration_cast<std::chrono::minutes>(settings_.idle);
  try {
    sendMessage(channel_, wire::encodeEnd(reason, static_cast<int>(idle.count())));
  } catch (const ChannelGone&) {
    // Nobody is left to tell.
  }
}

void WebDevice::waitForInput(std::int64_t timeoutUs) {
  answerEndingSignals();
  pollfd fds[2] = {{channel_, POLLIN, 0}, {EndingSignals::wakeFd(), POLLIN, 0}};
  timespec timeout{};
  if (timeoutUs >= 0) {
    timeout.tv_sec = static_cast<time_t>(timeoutUs / 1'000'000);
    timeout.tv_nsec = static_cast<long>(timeoutUs % 1'000'000) * 1000;
  }
  const std::int64_t waitedFrom = nowMicroseconds();
  const int ready =
      ::ppoll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutUs >= 0 ? &timeout : nullptr, nullptr);
  answerEndingSignals();
  if (ready < 0 && errno != EINTR) throw ChannelGone{};
  if (ready <= 0) return;
  if (fds[0].revents & POLLIN) {
    keys_.inputAfter(nowMicroseconds() - waitedFrom);
    readMessage();
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    throw ChannelGone{};
  }
}

void WebDevice::readMessage() {
  // One byte more than the largest message the page may send: a larger packet comes truncated.
  char buffer[wire::kMaxPageMessage + 1];
  const ssize_t count = ::recv(channel_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) throw ChannelGone{};  // the server closed the page's end
  std::optional<std::vector<Key>> keys =
      wire::decodeKeys(std::string_view(buffer, static_cast<std::size_t>(count)));
  if (!keys) {
    ++refused_;
    return;
  }
  lastKeyUs_ = nowMicroseconds();
  keys_.take(*keys);
}

}  // namespace weather
