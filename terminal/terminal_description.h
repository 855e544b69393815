// What the terminal can show, learned once at start: the facts the environment gives (terminal
// type, locale, settings), the questions asked of the terminal and its replies, and the one
// description made from them. Everything here is pure; only the device asks and reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cell_look.h"

namespace weather {

std::string_view graphicsViewName(GraphicsView view);

struct TerminalDescription {
  GraphicsView view = GraphicsView::braille;
  // One cell's size in device pixels; 0 when the terminal does not tell.
  int cellWidth = 0;
  int cellHeight = 0;
  // The terminal keeps frames framed by mode 2026 whole (it answered that mode as known).
  bool synchronizedOutput = false;
  bool operator==(const TerminalDescription&) const = default;
};

// What the environment and the terminal's driver say, read before anything is asked.
struct TerminalFacts {
  std::string term;                     // $TERM
  bool utf8 = true;                     // the locale's codeset is UTF-8
  std::optional<GraphicsView> setting;  // WEATHER_GRAPHICS; none for "auto", unset or unknown
  bool windowsTerminal = false;         // WT_SESSION is set
  bool multiplexer = false;             // TMUX or STY is set: tmux or screen stands in between
  bool remote = false;                  // SSH_CONNECTION or SSH_TTY is set
  bool background = false;              // another process group is the terminal's foreground
  // The window as the driver reports it (TIOCGWINSZ); 0 when unknown.
  int columns = 0, rows = 0, pixelWidth = 0, pixelHeight = 0;
};

// Reads the facts for the terminal on `fd` from the environment, the locale and the driver;
// `setting` is the WEATHER_GRAPHICS setting (none for auto).
TerminalFacts factsFromEnvironment(int fd, std::optional<GraphicsView> setting);

// Whether to ask the terminal anything: not when the setting already chose, not a terminal type
// known to print what it does not understand, not from the background (the replies would reach
// whoever reads the terminal then).
bool shouldQuery(const TerminalFacts& facts);

// The questions, written at once: the kitty graphics query (left out for Windows Terminal, which
// does not swallow it, and behind tmux or screen, which take it for a title), the terminal's name
// and version, the cell size, the graphics geometry, whether synchronized output is known, and
// device attributes last, which every terminal answers, so its reply ends the answers.
std::string_view queryBytes(const TerminalFacts& facts);

// How long to wait for the device attributes' reply; longer over a remote link.
std::chrono::milliseconds replyTimeout(const TerminalFacts& facts);

// The description from the facts and the replies that came before the timeout, in their order.
// Replies after the first device attributes answer are not about these questions.
TerminalDescription describeTerminal(const TerminalFacts& facts,
                                     std::span<const std::string> replies);

// The replies to one round of questions, as they come: those after the device attributes'
// reply or after the timeout are ignored, so a late reply never changes the description.
class ReplyCollector {
 public:
  // `askedMs` is when the questions were sent; no questions (`asked` false) means no wait.
  ReplyCollector(bool asked, std::int64_t askedMs, std::chrono::milliseconds timeout);
  void take(std::string reply, std::int64_t nowMs);
  // The round is over: the device attributes came, or time is up, or nothing was asked.
  bool settled(std::int64_t nowMs) const;
  // Milliseconds until the round is over at the latest; 0 when it is.
  std::int64_t msLeft(std::int64_t nowMs) const;
  const std::vector<std::string>& replies() const { return replies_; }

 private:
  bool asked_;
  std::int64_t deadlineMs_;
  bool answered_ = false;
  std::vector<std::string> replies_;
};

}  // namespace weather
