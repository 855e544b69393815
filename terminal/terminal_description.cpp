// The terminal's description: the questions as one constant, the terminal types known ahead as a
// table, pure parsers of the replies, and the one function that makes the description of them.
#include "terminal/terminal_description.h"

#include <algorithm>
#include <cstdlib>

#include "terminal/pixel_canvas.h"

namespace weather {

namespace {

using Traits = TerminalTraits;

Traits operator|(Traits a, const Traits& b) {
  a.multiplexer = a.multiplexer || b.multiplexer;
  a.sixelOverKitty = a.sixelOverKitty || b.sixelOverKitty;
  a.wholeCells = a.wholeCells || b.wholeCells;
  a.fractionalCells = a.fractionalCells || b.fractionalCells;
  if (b.sixelCell.width > 0) a.sixelCell = b.sixelCell;
  return a;
}

// Terminal types known before anything is asked. `asked` false: the terminal prints questions it
// does not understand (the Linux console shows the kitty query as text), or cannot answer at
// all. `view` is what it shows when no reply offers pixels.
struct KnownTerminal {
  std::string_view term;  // the $TERM value, also matching its variants ("linux-16color")
  bool asked;
  GraphicsView view;
  Traits traits;
};

constexpr KnownTerminal kKnownTerminals[] = {
    {.term = "dumb", .asked = false, .view = GraphicsView::braille, .traits = {}},
    // Consoles whose font has no braille.
    {.term = "linux", .asked = false, .view = GraphicsView::blocks, .traits = {}},
    {.term = "cons25", .asked = false, .view = GraphicsView::blocks, .traits = {}},
    // The multiplexers' own types ("screen-256color", "screen.xterm-256color", "tmux-256color").
    {.term = "screen",
     .asked = true,
     .view = GraphicsView::braille,
     .traits = {.multiplexer = true}},
    {.term = "tmux", .asked = true, .view = GraphicsView::braille, .traits = {.multiplexer = true}},
};

const KnownTerminal* knownTerminal(std::string_view term) {
  for (const KnownTerminal& known : kKnownTerminals) {
    if (term == known.term ||
        (term.starts_with(known.term) && term.size() > known.term.size() &&
         (term[known.term.size()] == '-' || term[known.term.size()] == '.'))) {
      return &known;
    }
  }
  return nullptr;
}

// Terminals by the name they answer XTVERSION with, "ESC P > | name(version) ESC \" or
// "... name version ...": what their other replies do not tell. Those that answer and need
// nothing beyond their replies (kitty, foot, mlterm, Konsole) are not listed.
struct NamedTerminal {
  std::string_view name;
  Traits traits;
};

constexpr NamedTerminal kNamedTerminals[] = {
    {.name = "tmux", .traits = {.multiplexer = true}},        // "tmux 3.3a"
    {.name = "XTerm", .traits = {.wholeCells = true}},        // "XTerm(379)"
    {.name = "WezTerm", .traits = {.sixelOverKitty = true}},  // "WezTerm 20240203-110809-5046fc22"
    // The terminal of VS Code and of most web terminals: "xterm.js(5.5.0)".
    {.name = "xterm.js", .traits = {.fractionalCells = true}},
};

// Windows Terminal, known by WT_SESSION: it does not answer XTVERSION.
constexpr Traits kWindowsTerminal = {.sixelCell = {10, 20}};

// The kitty graphics query first (a one-pixel image, only asked about: "a=q"), so a terminal
// that knows the protocol answers before the device attributes; Windows Terminal and the
// multiplexers get the rest.
constexpr std::string_view kQueries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty graphics: does it take images?
    "\x1b[>0q"                                    // XTVERSION: its name and version
    "\x1b[16t"                                    // the cell size in pixels
    "\x1b[?2;1;0S"                                // the sixel graphics geometry
    "\x1b[?2026$p"                                // is synchronized output known?
    "\x1b[c";                                     // device attributes: answered by everyone
// The kitty query ends at the first ST.
constexpr std::size_t kKittyQueryEnd = kQueries.find("\x1b\\") + 2;
static_assert(kQueries.substr(kKittyQueryEnd).starts_with("\x1b[>0q"));

constexpr std::chrono::milliseconds kReplyTimeout{1000};
constexpr std::chrono::milliseconds kRemoteReplyTimeout{2500};

// The last-resort cell size of a picture view when the terminal tells none: the size most sixel
// terminals have.
constexpr CellSize kCommonCell{10, 20};

// The views by the names WEATHER_GRAPHICS gives them.
struct NamedView {
  std::string_view name;
  GraphicsView view;
};
constexpr NamedView kViewNames[] = {
    {"kitty", GraphicsView::kitty},
    {"sixel", GraphicsView::sixel},
    {"braille", GraphicsView::braille},
    {"blocks", GraphicsView::blocks},
};

// The numbers of a CSI reply "ESC [ <marker> n;n;... <final>"; empty parameters count as 0.
// None when the reply has another shape.
std::optional<std::vector<int>> csiNumbers(std::string_view reply, std::string_view marker,
                                           std::string_view final) {
  const std::string prefix = "\x1b[" + std::string(marker);
  if (!reply.starts_with(prefix) || !reply.ends_with(final)) return std::nullopt;
  if (reply.size() < prefix.size() + final.size()) return std::nullopt;
  const std::string_view body =
      reply.substr(prefix.size(), reply.size() - prefix.size() - final.size());
  std::vector<int> numbers(1, 0);
  for (char c : body) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 1'000'000);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// "ESC _ G i=31;OK ESC \": the terminal took the kitty query's image.
bool isKittyOk(std::string_view reply) {
  constexpr std::string_view kStart = "\x1b_G", kEnd = "\x1b\\";
  if (!reply.starts_with(kStart) || !reply.ends_with(kEnd)) return false;
  if (reply.size() < kStart.size() + kEnd.size()) return false;
  const std::string_view body =
      reply.substr(kStart.size(), reply.size() - kStart.size() - kEnd.size());
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos || body.substr(semicolon + 1) != "OK") return false;
  std::string_view keys = body.substr(0, semicolon);
  while (!keys.empty()) {
    const std::size_t comma = std::min(keys.find(','), keys.size());
    if (keys.substr(0, comma) == "i=31") return true;
    keys.remove_prefix(std::min(comma + 1, keys.size()));
  }
  return false;
}

// The name in an XTVERSION reply "ESC P > | text ESC \\": the text up to its version, which
// follows in brackets or after a space. Empty for any other reply.
std::string_view terminalName(std::string_view reply) {
  constexpr std::string_view kStart = "\x1bP>|", kEnd = "\x1b\\";
  if (!reply.starts_with(kStart) || !reply.ends_with(kEnd)) return {};
  if (reply.size() < kStart.size() + kEnd.size()) return {};
  const std::string_view text =
      reply.substr(kStart.size(), reply.size() - kStart.size() - kEnd.size());
  return text.substr(0, text.find_first_of("( "));
}

Traits namedTraits(std::string_view name) {
  for (const NamedTerminal& named : kNamedTerminals) {
    if (name == named.name) return named.traits;
  }
  return {};
}

// A cell size believable for a text terminal: some pixels each way, taller than wide. A window
// size that includes a border still passes once divided among the cells.
bool plausible(CellSize cell) {
  return cell.width >= 2 && cell.width <= 256 && cell.height >= cell.width && cell.height <= 512;
}

CellSize perCell(int width, int height, const WindowSize& window) {
  if (window.columns <= 0 || window.rows <= 0) return {};
  return {width / window.columns, height / window.rows};
}

// What the replies before the device attributes say.
struct Answers {
  bool attributes = false;  // the device attributes came
  bool kitty = false;       // the kitty query was answered OK before them
  bool sixel = false;       // they list 4, sixel graphics
  bool synchronizedOutput = false;
  std::string_view name;  // XTVERSION's, without the version
  CellSize reportedCell;  // CSI 6;H;W t
  CellSize geometry;      // the sixel geometry in pixels, CSI ? 2;0;W;H S
};

Answers readAnswers(std::span<const std::string> replies) {
  Answers answers;
  for (const std::string& reply : replies) {
    if (const auto numbers = csiNumbers(reply, "?", "c")) {
      answers.attributes = true;
      answers.sixel = std::find(numbers->begin() + 1, numbers->end(), 4) != numbers->end();
      break;
    }
    if (isKittyOk(reply)) answers.kitty = true;
    if (const std::string_view name = terminalName(reply); !name.empty()) answers.name = name;
    if (const auto n = csiNumbers(reply, "", "t"); n && n->size() == 3 && (*n)[0] == 6) {
      answers.reportedCell = {(*n)[2], (*n)[1]};
    }
    if (const auto n = csiNumbers(reply, "?", "S"); n && n->size() == 4 && (*n)[0] == 2) {
      if ((*n)[1] == 0) answers.geometry = {(*n)[2], (*n)[3]};
    }
    if (const auto n = csiNumbers(reply, "?", "$y"); n && n->size() == 2 && (*n)[0] == 2026) {
      // 1 set, 2 reset, 3 permanently set; 0 unknown and 4 permanently reset offer nothing.
      answers.synchronizedOutput = (*n)[1] >= 1 && (*n)[1] <= 3;
    }
  }
  return answers;
}

// The sixel geometry as whole cells, when it divides evenly among them: a geometry that does not
// is a limit, or a text area of fractional cells, and tells no cell size.
CellSize geometryCell(CellSize geometry, const WindowSize& window) {
  const CellSize cell = perCell(geometry.width, geometry.height, window);
  if (cell.width * window.columns != geometry.width) return {};
  if (cell.height * window.rows != geometry.height) return {};
  return cell;
}

// Whether pictures drawn on `cell` land on the terminal's cells. A sixel geometry within a pixel
// a cell of columns x cell (and rows x cell) is the text area itself: the cells are exact only
// when it is exactly that, and a terminal whose cells are fractions of a pixel shows it (xterm.js
// with cells 9.025 pixels wide reports 9 and a text area of 722 for 80 columns). A geometry
// farther off is a limit (Konsole's 16384 x 16384), which tells nothing about the cells.
bool cellsExact(const Answers& answers, CellSize cell, const WindowSize& window,
                const Traits& traits) {
  if (traits.wholeCells) return true;
  const CellSize area = answers.geometry;
  if (area.width > 0 && area.height > 0 && window.columns > 0 && window.rows > 0) {
    const int dx = area.width - window.columns * cell.width;
    const int dy = area.height - window.rows * cell.height;
    if (std::abs(dx) < window.columns && std::abs(dy) < window.rows) return dx == 0 && dy == 0;
  }
  return !traits.fractionalCells;
}

// What the terminal's entry says; an entry that was not found leaves 8 colours, bold and reverse,
// and no erasing in the background.
TerminalDescription fromTerminfo(const Terminfo& entry) {
  TerminalDescription description;
  description.colours = entry.found ? entry.colours : 8;
  description.bold = !entry.found || entry.bold;
  description.reverse = !entry.found || entry.reverse;
  description.bce = entry.found && entry.backgroundErase && entry.eraseCharacters.has_value();
  description.showCursor = entry.showCursor.value_or("");
  description.hideCursor = entry.hideCursor.value_or("");
  description.eraseLine = entry.eraseLine.value_or("");
  description.scrollRegion = entry.scrollRegion.has_value();
  description.enterAltScreen = entry.enterAltScreen.value_or("");
  // Where it has no alternate screen, the suite's last frame is cleared away on the way out.
  description.leaveAltScreen =
      entry.leaveAltScreen.value_or(entry.clearScreen.value_or("\x1b[H\x1b[2J"));
  if (entry.found) description.keys = entry.keys;
  return description;
}

}  // namespace

std::optional<GraphicsView> graphicsViewNamed(std::string_view name) {
  for (const NamedView& named : kViewNames) {
    if (name == named.name) return named.view;
  }
  return std::nullopt;
}

std::string_view graphicsViewName(GraphicsView view) {
  for (const NamedView& named : kViewNames) {
    if (view == named.view) return named.name;
  }
  return "braille";
}

bool shouldQuery(const TerminalFacts& facts) {
  const TerminalEnvironment& environment = facts.environment;
  if (environment.graphics || environment.term.empty() || facts.background) return false;
  const KnownTerminal* known = knownTerminal(environment.term);
  return known == nullptr || known->asked;
}

std::string_view queryBytes(const TerminalFacts& facts) {
  const TerminalEnvironment& environment = facts.environment;
  const KnownTerminal* known = knownTerminal(environment.term);
  const bool multiplexer =
      environment.multiplexer || (known != nullptr && known->traits.multiplexer);
  return environment.windowsTerminal || multiplexer ? kQueries.substr(kKittyQueryEnd) : kQueries;
}

std::chrono::milliseconds replyTimeout(const TerminalFacts& facts) {
  return facts.environment.remote ? kRemoteReplyTimeout : kReplyTimeout;
}

TerminalDescription describeTerminal(const TerminalFacts& facts,
                                     std::optional<std::span<const std::string>> replies) {
  TerminalDescription description = fromTerminfo(facts.terminfo);
  // A locale that cannot be loaded leaves the text in ASCII, yet does not rule braille out.
  description.charset = facts.charset.value_or(Charset::ascii);
  description.lines = lineDrawingFrom(facts.terminfo.lineDrawingSet.value_or(""),
                                      facts.terminfo.enterLineDrawing.value_or(""),
                                      facts.terminfo.leaveLineDrawing.value_or(""));
  const TerminalEnvironment& environment = facts.environment;
  const KnownTerminal* known = knownTerminal(environment.term);
  description.known = known != nullptr ? known->traits : Traits{};
  if (environment.multiplexer) description.known.multiplexer = true;
  if (environment.windowsTerminal) description.known = description.known | kWindowsTerminal;
  if (!replies) return description;

  const Answers answers = readAnswers(*replies);
  description.synchronizedOutput = answers.synchronizedOutput;
  description.name = std::string(answers.name);
  const Traits traits = namedTraits(answers.name) | description.known;
  description.known = traits;

  GraphicsView text = known != nullptr ? known->view : GraphicsView::braille;
  // Braille needs a codeset that has it.
  if (facts.charset.value_or(Charset::utf8) != Charset::utf8 && text == GraphicsView::braille) {
    text = GraphicsView::blocks;
  }
  const std::optional<GraphicsView> setting = environment.graphics;
  if (setting) {
    description.view = *setting;
  } else if (traits.multiplexer || !answers.attributes) {
    description.view = text;
  } else if (answers.kitty && !(traits.sixelOverKitty && answers.sixel)) {
    description.view = GraphicsView::kitty;
  } else if (answers.sixel) {
    description.view = GraphicsView::sixel;
  } else {
    description.view = text;
  }

  const WindowSize& window = facts.window;
  CellSize cell;
  const CellSize windowCell = perCell(window.pixelWidth, window.pixelHeight, window);
  for (CellSize candidate :
       {answers.reportedCell, geometryCell(answers.geometry, window), windowCell}) {
    if (plausible(candidate)) {
      cell = candidate;
      break;
    }
  }
  if (description.view == GraphicsView::sixel && traits.sixelCell.width > 0) {
    cell = traits.sixelCell;
  }
  if (cell.width == 0 && description.view == GraphicsView::sixel) cell = kCommonCell;
  // Pictures that would not land on the cells are not sent at all, unless the setting asks.
  if (!setting && showsPixels(description.view) && !cellsExact(answers, cell, window, traits)) {
    description.view = text;
  }
  if (cell.width == 0 && showsPixels(description.view)) cell = kCommonCell;
  description.cell = cell;
  return description;
}

ReplyCollector::ReplyCollector(bool asked, std::int64_t askedMs, std::chrono::milliseconds timeout)
    : asked_(asked), deadlineMs_(askedMs + timeout.count()) {}

void ReplyCollector::take(std::string reply, std::int64_t nowMs) {
  if (settled(nowMs)) return;
  if (csiNumbers(reply, "?", "c")) answered_ = true;
  replies_.push_back(std::move(reply));
}

bool ReplyCollector::settled(std::int64_t nowMs) const {
  return !asked_ || answered_ || nowMs >= deadlineMs_;
}

std::int64_t ReplyCollector::msLeft(std::int64_t nowMs) const {
  return settled(nowMs) ? 0 : deadlineMs_ - nowMs;
}

}  // namespace weather
