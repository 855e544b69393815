// The terminal device. Raw mode keeps the terminal's signal keys, so Ctrl-C, Ctrl-\ and Ctrl-Z
// reach the handlers below, which give the terminal back with async-signal-safe calls only.
// Resizes and returns from a suspension reach the waiting loop through a self-pipe.
#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "terminal/endings.h"
#include "terminal/terminfo.h"

namespace weather {

namespace {

std::int64_t nowMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// Why the terminal is refused, naming its type.
std::string cannotAddressMessage() {
  const char* term = std::getenv("TERM");
  const std::string type =
      term == nullptr || *term == '\0' ? "TERM is not set" : "TERM=" + std::string(term);
  return "the terminal cannot be used (" + type +
         ": no known way to move its cursor); set TERM to the terminal's type, such as "
         "xterm-256color";
}

}  // namespace

TerminalDevice::TerminalDevice(int inFd, int outFd, TerminalSettings settings)
    : in_(inFd), out_(outFd), settings_(std::move(settings)), renderer_(TerminalCaps{}) {
  const Terminfo entry = readTerminfo(out_);
  // Every frame places its cells with cursor moves: a terminal that cannot move the cursor would
  // show garbage, so it is refused before anything is written to it.
  if (!entry.cursorAddress) throw TerminalError(cannotAddressMessage());
  if (entry.found) {
    colours_ = entry.colours;
    bold_ = entry.bold;
    reverse_ = entry.reverse;
    erasesInBackground_ = entry.backgroundErase && entry.eraseCharacters.has_value();
    decoder_ = KeyDecoder(entry.keys);
  }
  showCursor_ = entry.showCursor.value_or("");
  hideCursor_ = entry.hideCursor.value_or("");
  eraseLine_ = entry.eraseLine.value_or("");
  scrollRegion_ = entry.scrollRegion.has_value();
  charset_ = charsetOfLocale();
  decoder_.readLatin1(charset_ == Charset::latin1);
  lines_ = lineDrawingFrom(entry.lineDrawingSet.value_or(""), entry.enterLineDrawing.value_or(""),
                           entry.leaveLineDrawing.value_or(""));
  applyCaps();
  // The alternate screen where the terminal has one; where it has none, the suite's last frame
  // is cleared away on the way out instead.
  leaveAltScreen_ = entry.leaveAltScreen.value_or(entry.clearScreen.value_or("\x1b[H\x1b[2J"));
  guard_.emplace(in_, out_, entry.enterAltScreen.value_or(""),
                 renderer_.leaveBytes() + leaveAltScreen_);
  readSize();
  resizedAt_ = 0;  // the first frame paints everything anyway
  applyCaps();
  facts_ = factsFromEnvironment(out_, settings_.graphics);
}

TerminalDevice::~TerminalDevice() = default;

Key TerminalDevice::pollKey() {
  if (keys_.empty()) waitForInput(0);
  if (keys_.empty()) return {};
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

Key TerminalDevice::waitKey(const Screen& screen) {
  if (keys_.empty()) waitForInput(0);
  for (;;) {
    // Keys typed ahead are handed out without drawing, so a paste is worked through at once and
    // the screen is drawn when the program has caught up; but no key is taken while the
    // terminal is too small to show the screen.
    if (!keys_.empty() && fits(screen)) {
      Key key = std::move(keys_.front());
      keys_.pop_front();
      return key;
    }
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
  while (!fits(screen)) {
    if (settleResize()) noticeShown_ = false;  // told again, with the size it has now
    if (!noticeShown_) showSizeNotice(screen);
    writeAll(pendingBell());  // keys dropped meanwhile are told at once
    waitForInput(-1);
  }
  if (noticeShown_) {
    noticeShown_ = false;
    resizedAt_ = 0;  // the notice is gone: everything is drawn now, at the size as it stands
    applyCaps();
  }
  settleResize();
  if (screen.mode() == ScreenMode::graphics && !described_) learnGraphics();
  frame_.clear();
  renderer_.render(screen, frame_);
  frame_ += pendingBell();
  writeAll(frame_);
}

// The bell waits for the next frame, so that a burst of refused keys rings it once.
void TerminalDevice::beep() {
  bellPending_ = true;
}

void TerminalDevice::askOnce(std::string& bytes) {
  if (asked_) return;
  asked_ = true;
  const bool asking = shouldQuery(facts_);
  if (asking) bytes += queryBytes(facts_);
  const std::int64_t askedMs = nowMicroseconds() / 1000;
  collector_ = ReplyCollector(asking, askedMs, replyTimeout(facts_));
  // A slow link may deliver a reply in pieces: until the round is over, its start is held rather
  // than typed.
  if (asking) decoder_.expectReplies(askedMs + replyTimeout(facts_).count());
}

const TerminalDescription& TerminalDevice::describe(std::chrono::milliseconds bound) {
  if (described_) return description_;
  if (!asked_) {
    std::string questions;
    askOnce(questions);
    writeAll(questions);
  }
  const std::int64_t until = nowMicroseconds() + bound.count() * 1000;
  for (std::int64_t now = nowMicroseconds(); !collector_.settled(now / 1000) && now < until;
       now = nowMicroseconds()) {
    waitForInput(std::min(until - now, collector_.msLeft(now / 1000) * 1000));
  }
  // A wait cut short by `bound` gives what has come so far, and the next call waits on.
  described_ = collector_.settled(nowMicroseconds() / 1000);
  description_ = describeTerminal(facts_, collector_.replies());
  return description_;
}

void TerminalDevice::takeReplies() {
  const std::int64_t nowMs = nowMicroseconds() / 1000;
  for (std::string& reply : replies_) collector_.take(std::move(reply), nowMs);
  replies_.clear();
  if (collector_.settled(nowMs)) decoder_.stopExpectingReplies();
}

std::string_view TerminalDevice::pendingBell() {
  const bool ring = bellPending_ && !bellRungThisBurst_;
  bellPending_ = false;
  if (ring) bellRungThisBurst_ = true;
  return ring ? "\a" : "";
}

void TerminalDevice::waitForInput(std::int64_t timeoutUs) {
  answerEndingSignals();
  pollfd fds[3] = {
      {in_, POLLIN, 0}, {guard_->wakeFd(), POLLIN, 0}, {EndingSignals::wakeFd(), POLLIN, 0}};
  // A resize waiting to settle wakes the wait when it has.
  if (resizedAt_ != 0) {
    const std::int64_t settleUs =
        std::max<std::int64_t>(resizedAt_ + kResizeSettleMicroseconds - nowMicroseconds(), 0);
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
    if (nowMicroseconds() - waitedFrom >= kBellQuietMicroseconds) bellRungThisBurst_ = false;
    readInput();
  } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    throw TerminalGone{};
  }
  if (ready > 0 && (fds[1].revents & POLLIN)) takeSignals();
  decoder_.tick(nowMicroseconds() / 1000, decoded_, replies_);
  takeReplies();
  queueKeys();
}

void TerminalDevice::readInput() {
  char buffer[4096];
  const ssize_t count = ::read(in_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) throw TerminalGone{};  // end of input, or the terminal hung up
  decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)), nowMicroseconds() / 1000,
                decoded_, replies_);
  takeReplies();
  queueKeys();
}

void TerminalDevice::queueKeys() {
  for (Key& key : decoded_) {
    if (keys_.size() < kMaxQueuedKeys) {
      keys_.push_back(std::move(key));
    } else {
      beep();
    }
  }
  decoded_.clear();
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
  const TerminalDescription& description = describe(replyTimeout(facts_));
  graphics_ = description.view;
  if (description.cellWidth > 0 && description.cellHeight > 0) {
    cell_ = {description.cellWidth, description.cellHeight};
  }
  applyCaps();
  // Pictures must go when the terminal is given back, whichever way that happens.
  guard_->setLeave(renderer_.leaveBytes() + leaveAltScreen_);
}

void TerminalDevice::applyCaps() {
  renderer_.setCaps(TerminalCaps{.colours = colours_,
                                 .bold = bold_,
                                 .reverse = reverse_,
                                 .columns = columns_ > 0 ? columns_ : 80,
                                 .bce = erasesInBackground_,
                                 .showCursor = showCursor_,
                                 .hideCursor = hideCursor_,
                                 .eraseLine = eraseLine_,
                                 .scrollRegion = scrollRegion_,
                                 .charset = charset_,
                                 .lines = lines_,
                                 .graphics = graphics_,
                                 .cell = cell_});
}

void TerminalDevice::readSize() {
  winsize size{};
  if (::ioctl(out_, TIOCGWINSZ, &size) != 0) return;
  // Window managers and multiplexers send resizes that change nothing; each would cost a whole
  // picture, over SSH too.
  if (size.ws_row == rows_ && size.ws_col == columns_ && size.ws_xpixel == pixelWidth_ &&
      size.ws_ypixel == pixelHeight_) {
    return;
  }
  rows_ = size.ws_row;
  columns_ = size.ws_col;
  pixelWidth_ = size.ws_xpixel;
  pixelHeight_ = size.ws_ypixel;
  // The terminal may have cut or moved what it showed at any size on the way: the screen is
  // drawn whole, even when the size came back to where it was.
  resizedAt_ = std::max<std::int64_t>(nowMicroseconds(), 1);
}

bool TerminalDevice::settleResize() {
  if (resizedAt_ == 0 || nowMicroseconds() - resizedAt_ < kResizeSettleMicroseconds) return false;
  resizedAt_ = 0;
  applyCaps();
  return true;
}

// A terminal that does not tell its size is taken to be large enough.
bool TerminalDevice::fits(const Screen& screen) const {
  if (rows_ <= 0 || columns_ <= 0) return true;
  return rows_ >= Screen::kRows && columns_ >= screen.width();
}

void TerminalDevice::showSizeNotice(const Screen& screen) {
  std::string notice = "\x1b[0m\x1b[H\x1b[2J" + hideCursor_;
  notice += "Please make the terminal at least " + std::to_string(screen.width()) + " x " +
            std::to_string(Screen::kRows) + " (it is " + std::to_string(columns_) + " x " +
            std::to_string(rows_) + ").";
  writeAll(notice);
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
