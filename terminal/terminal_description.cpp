// The terminal's description: the questions as one constant, the terminal types known ahead as a
// table, and pure parsers of the replies. Only factsFromEnvironment() looks outside.
#include "terminal/terminal_description.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace weather {

namespace {

struct CellSize {
  int width = 0, height = 0;
};

// What is known of a kind of terminal beyond what it answers.
struct Traits {
  // It stands between the suite and the real terminal (tmux, screen): it answers the device
  // attributes itself (tmux built with sixel lists sixel whatever the real terminal can do) and
  // takes an APC string, the kitty query, for the pane's title or status line. It is never sent
  // that query, and the map is drawn in characters behind it.
  bool multiplexer = false;
  // Its kitty pictures are not placed and replaced as kitty's are: sixel, where it lists that.
  bool sixelOverKitty = false;
  // Its cells are whole pixels, whatever its sixel geometry says: that is a limit there, not the
  // text area (xterm caps it at its maxGraphicSize, 1000 x 1000 unless set).
  bool wholeCells = false;
  // It lays text out in fractions of a pixel and reports the cell rounded: pictures only where
  // its text area is shown to be whole cells of the size it reports.
  bool fractionalCells = false;
  // Sixel pictures are drawn on a virtual cell of this size, which it scales to the real one.
  CellSize sixelCell = {};
};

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

// The last-resort cell size of a sixel terminal that tells none: the common default.
constexpr int kSixelCellWidth = 10;
constexpr int kSixelCellHeight = 20;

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

CellSize perCell(int width, int height, const TerminalFacts& facts) {
  if (facts.columns <= 0 || facts.rows <= 0) return {};
  return {width / facts.columns, height / facts.rows};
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
CellSize geometryCell(CellSize geometry, const TerminalFacts& facts) {
  const CellSize cell = perCell(geometry.width, geometry.height, facts);
  if (cell.width * facts.columns != geometry.width) return {};
  if (cell.height * facts.rows != geometry.height) return {};
  return cell;
}

// Whether pictures drawn on `cell` land on the terminal's cells. A sixel geometry within a pixel
// a cell of columns x cell (and rows x cell) is the text area itself: the cells are exact only
// when it is exactly that, and a terminal whose cells are fractions of a pixel shows it (xterm.js
// with cells 9.025 pixels wide reports 9 and a text area of 722 for 80 columns). A geometry
// farther off is a limit (Konsole's 16384 x 16384), which tells nothing about the cells.
bool cellsExact(const Answers& answers, CellSize cell, const TerminalFacts& facts,
                const Traits& traits) {
  if (traits.wholeCells) return true;
  const CellSize area = answers.geometry;
  if (area.width > 0 && area.height > 0 && facts.columns > 0 && facts.rows > 0) {
    const int dx = area.width - facts.columns * cell.width;
    const int dy = area.height - facts.rows * cell.height;
    if (std::abs(dx) < facts.columns && std::abs(dy) < facts.rows) return dx == 0 && dy == 0;
  }
  return !traits.fractionalCells;
}

}  // namespace

std::string_view graphicsViewName(GraphicsView view) {
  switch (view) {
    case GraphicsView::kitty:
      return "kitty";
    case GraphicsView::sixel:
      return "sixel";
    case GraphicsView::braille:
      return "braille";
    case GraphicsView::blocks:
      return "blocks";
  }
  return "braille";
}

TerminalFacts factsFromEnvironment(int fd, std::optional<GraphicsView> setting) {
  TerminalFacts facts;
  const char* term = std::getenv("TERM");
  facts.term = term != nullptr ? term : "";
  facts.setting = setting;
  facts.windowsTerminal = std::getenv("WT_SESSION") != nullptr;
  facts.multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr;
  facts.remote = std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
  // The user's locale, read without making it the process's own.
  if (locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    facts.utf8 = codeset != nullptr &&
                 (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    ::freelocale(locale);
  }
  // Only a terminal that says another group is in front puts us in the background; one that is
  // not our controlling terminal cannot say, and is asked.
  const pid_t front = ::tcgetpgrp(fd);
  facts.background = front > 0 && front != ::getpgrp();
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0) {
    facts.columns = size.ws_col;
    facts.rows = size.ws_row;
    facts.pixelWidth = size.ws_xpixel;
    facts.pixelHeight = size.ws_ypixel;
  }
  return facts;
}

bool shouldQuery(const TerminalFacts& facts) {
  if (facts.setting || facts.term.empty() || facts.background) return false;
  const KnownTerminal* known = knownTerminal(facts.term);
  return known == nullptr || known->asked;
}

std::string_view queryBytes(const TerminalFacts& facts) {
  const KnownTerminal* known = knownTerminal(facts.term);
  const bool multiplexer = facts.multiplexer || (known != nullptr && known->traits.multiplexer);
  return facts.windowsTerminal || multiplexer ? kQueries.substr(kKittyQueryEnd) : kQueries;
}

std::chrono::milliseconds replyTimeout(const TerminalFacts& facts) {
  return facts.remote ? kRemoteReplyTimeout : kReplyTimeout;
}

TerminalDescription describeTerminal(const TerminalFacts& facts,
                                     std::span<const std::string> replies) {
  const Answers answers = readAnswers(replies);
  TerminalDescription description;
  description.synchronizedOutput = answers.synchronizedOutput;

  const KnownTerminal* known = knownTerminal(facts.term);
  Traits traits = namedTraits(answers.name);
  if (known != nullptr) traits = traits | known->traits;
  if (facts.multiplexer) traits.multiplexer = true;
  if (facts.windowsTerminal) traits = traits | kWindowsTerminal;

  GraphicsView text = known != nullptr ? known->view : GraphicsView::braille;
  // Braille needs a codeset that has it.
  if (!facts.utf8 && text == GraphicsView::braille) text = GraphicsView::blocks;
  if (facts.setting) {
    description.view = *facts.setting;
  } else if (traits.multiplexer || !answers.attributes) {
    description.view = text;
  } else if (answers.kitty && !(traits.sixelOverKitty && answers.sixel)) {
    description.view = GraphicsView::kitty;
  } else if (answers.sixel) {
    description.view = GraphicsView::sixel;
  } else {
    description.view = text;
  }

  CellSize cell;
  const CellSize window = perCell(facts.pixelWidth, facts.pixelHeight, facts);
  for (CellSize candidate : {answers.reportedCell, geometryCell(answers.geometry, facts), window}) {
    if (plausible(candidate)) {
      cell = candidate;
      break;
    }
  }
  if (description.view == GraphicsView::sixel && traits.sixelCell.width > 0) {
    cell = traits.sixelCell;
  }
  if (cell.width == 0 && description.view == GraphicsView::sixel) {
    cell = {kSixelCellWidth, kSixelCellHeight};
  }
  // Pictures that would not land on the cells are not sent at all, unless the setting asks.
  if (!facts.setting && showsPixels(description.view) &&
      !cellsExact(answers, cell, facts, traits)) {
    description.view = text;
  }
  description.cellWidth = cell.width;
  description.cellHeight = cell.height;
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
