// The terminal device. Raw mode keeps the terminal's signal keys, so Ctrl-C, Ctrl-\ and Ctrl-Z
// reach the handlers below, which give the terminal back with async-signal-safe calls only.
// Resizes and returns from a suspension reach the waiting loop through a self-pipe.
#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "terminal/endings.h"
#include "terminal/terminfo.h"
#include "terminal/text_encoder.h"

namespace weather {

namespace {

std::int64_t nowMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// Why the terminal is refused, naming its type.
std::string cannotAddressMessage(const std::string& term) {
  const std::string type = term.empty() ? "TERM is not set" : "TERM=" + term;
  return "the terminal cannot be used (" + type +
         ": no known way to move its cursor); set TERM to the terminal's type, such as "
         "xterm-256color";
}

// What is known of the terminal on `fd` before anything is asked: each read once, here.
TerminalFacts readFacts(const TerminalEnvironment& environment, int fd) {
  TerminalFacts facts{.environment = environment,
                      .terminfo = readTerminfo(environment.term, fd),
                      .charset = charsetOfLocale(environment.locale),
                      .window = readWindowSize(fd).value_or(WindowSize{}),
                      .background = false};
  // Only a terminal that says another group is in front puts us in the background; one that is
  // not our controlling terminal cannot say, and is asked.
  const pid_t front = ::tcgetpgrp(fd);
  facts.background = front > 0 && front != ::getpgrp();
  return facts;
}

}  // namespace

TerminalDevice::TerminalDevice(int inFd, int outFd, TerminalSettings settings)
    : in_(inFd),
      out_(outFd),
      settings_(std::move(settings)),
      facts_(readFacts(settings_.environment, out_)),
      description_(describeTerminal(facts_, std::nullopt)),
      renderer_(description_) {
  // Every frame places its cells with cursor moves: a terminal that cannot move the cursor would
  // show garbage, so it is refused before anything is written to it.
  if (!facts_.terminfo.cursorAddress) {
    throw TerminalError(cannotAddressMessage(settings_.environment.term));
  }
  decoder_ = KeyDecoder(description_.keys);
  decoder_.readLatin1(description_.charset == Charset::latin1);
  // The alternate screen where the terminal has one; where it has none, the suite's last frame
  // is cleared away on the way out instead.
  guard_.emplace(in_, out_, description_.enterAltScreen,
                 renderer_.leaveBytes() + description_.leaveAltScreen);
  readSize();
  window_.drawn();  // the first frame paints everything anyway
  renderer_.setColumns(columns());
}

TerminalDevice::~TerminalDevice() = default;

Key TerminalDevice::pollKey() {
  if (keys_.empty()) waitForInput(0);
  if (keys_.empty()) return {};
  return keys_.pop();
}

Key TerminalDevice::waitKey(const Screen& screen) {
  if (keys_.empty()) waitForInput(0);
  for (;;) {
    // Keys typed ahead are handed out without drawing, so a paste is worked through at once and
    // the screen is drawn when the program has caught up; but no key is taken while the
    // terminal is too small to show the screen.
    if (!keys_.empty() && window_.fits(screen.width())) return keys_.pop();
    present(screen);
    if (!keys_.empty()) continue;
    const int escapeMs = decoder_.msUntilDeadline(nowMicroseconds() / 1000);
    waitForInput(escapeMs < 0 ? -1 : std::int64_t{escapeMs} * 1000);
  }
}

void TerminalDevice::pause(const Screen& screen, long steps) {
  present(screen);
  const std::int64_t deadline =
      nowMicroseconds() + std::int64_t{std::max(steps, 0L)} * settings_.pauseStepMicroseconds;
  for (std::int64_t left = deadline - nowMicroseconds(); left > 0;
       left = deadline - nowMicroseconds()) {
    waitForInput(left);
    present(screen);  // a resize during the pause is drawn at once
  }
}

void TerminalDevice::present(const Screen& screen) {
  takeSignals();
  while (!window_.fits(screen.width())) {
    if (settleResize()) noticeShown_ = false;  // told again, with the size it has now
    if (!noticeShown_) showSizeNotice(screen);
    writeAll(keys_.bell());  // keys dropped meanwhile are told at once
    waitForInput(-1);
  }
  if (noticeShown_) {
    noticeShown_ = false;
    window_.drawn();  // the notice is gone: everything is drawn now, at the size as it stands
    renderer_.setColumns(columns());
  }
  settleResize();
  if (screen.mode() == ScreenMode::graphics && !described_) learnGraphics();
  frame_.clear();
  renderer_.render(screen, frame_);
  frame_ += keys_.bell();
  writeAll(frame_);
}

// The bell waits for the next frame, so that a burst of refused keys rings it once.
void TerminalDevice::beep() {
  keys_.refuse();
}

const TerminalDescription& TerminalDevice::describe(std::chrono::milliseconds bound) {
  if (described_) return description_;
  if (!questions_.asked()) writeAll(questions_.ask(facts_, nowMicroseconds() / 1000, decoder_));
  const std::int64_t until = nowMicroseconds() + bound.count() * 1000;
  for (std::int64_t now = nowMicroseconds(); !questions_.settled(now / 1000) && now < until;
       now = nowMicroseconds()) {
    waitForInput(std::min(until - now, questions_.msLeft(now / 1000) * 1000));
  }
  // A wait cut short by `bound` gives what has come so far, and the next call waits on.
  described_ = questions_.settled(nowMicroseconds() / 1000);
  description_ = describeTerminal(facts_, questions_.replies());
  return description_;
}

void TerminalDevice::takeDecoded() {
  questions_.take(replies_, nowMicroseconds() / 1000, decoder_);
  keys_.take(decoded_);
}

void TerminalDevice::waitForInput(std::int64_t timeoutUs) {
  answerEndingSignals();
  pollfd fds[3] = {
      {in_, POLLIN, 0}, {guard_->wakeFd(), POLLIN, 0}, {EndingSignals::wakeFd(), POLLIN, 0}};
  // A resize waiting to settle wakes the wait when it has.
  if (const std::int64_t settleUs = window_.usUntilSettled(nowMicroseconds()); settleUs >= 0) {
    timeoutUs = timeoutUs < 0 ? settleUs : std::min(timeoutUs, settleUs);
  }
  timespec timeout{};
  if (timeoutUs >= 0) {
    timeout.tv_sec = static_cast<time_t>(timeoutUs / 1'000'000);
    timeout.tv_nsec = static_cast<long>(timeoutUs % 1'000'000) * 1000;
  }
  const std::int64_t waitedFrom = nowMicroseconds();
  const int ready = ::ppoll(fds, 3, timeoutUs >= 0 ? &timeout : nullptr, nullptr);
  answerEndingSignals();
  if (ready < 0 && errno != EINTR) throw TerminalGone{};
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    keys_.inputAfter(nowMicroseconds() - waitedFrom);
    readInput();
  } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    throw TerminalGone{};
  }
  if (ready > 0 && (fds[1].revents & POLLIN)) takeSignals();
  decoder_.tick(nowMicroseconds() / 1000, decoded_, replies_);
  takeDecoded();
}

void TerminalDevice::readInput() {
  char buffer[4096];
  const ssize_t count = ::read(in_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) throw TerminalGone{};  // end of input, or the terminal hung up
  decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)), nowMicroseconds() / 1000,
                decoded_, replies_);
  takeDecoded();
}

void TerminalDevice::takeSignals() {
  const TerminalGuard::News news = guard_->takeNews();
  if (news.resized) readSize();
  if (news.resumed) {
    renderer_.invalidate();
    noticeShown_ = false;  // a notice, if one stands, is written again with the new size
  }
}

// The first graphics frame waits for what the terminal can show (at most the reply timeout);
// the renderer then draws with it from a clean screen, which also wipes out a question the
// terminal printed instead of answering.
void TerminalDevice::learnGraphics() {
  renderer_.describe(describe(replyTimeout(facts_)));
  // Pictures must go when the terminal is given back, whichever way that happens.
  guard_->setLeave(renderer_.leaveBytes() + description_.leaveAltScreen);
}

void TerminalDevice::readSize() {
  if (const std::optional<WindowSize> size = readWindowSize(out_)) {
    window_.take(*size, nowMicroseconds());
  }
}

bool TerminalDevice::settleResize() {
  if (!window_.settle(nowMicroseconds())) return false;
  renderer_.setColumns(columns());
  return true;
}

int TerminalDevice::columns() const {
  return window_.size().columns > 0 ? window_.size().columns : 80;
}

void TerminalDevice::showSizeNotice(const Screen& screen) {
  writeAll("\x1b[0m\x1b[H\x1b[2J" + description_.hideCursor + window_.notice(screen.width()));
  noticeShown_ = true;
}

void TerminalDevice::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(out_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      answerEndingSignals();  // a terminal that stopped reading never holds the suite's end
      continue;
    }
    if (written < 0 && errno == EAGAIN) {
      pollfd fd{out_, POLLOUT, 0};
      ::poll(&fd, 1, 100);
      continue;
    }
    if (written <= 0) throw TerminalGone{};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace weather
