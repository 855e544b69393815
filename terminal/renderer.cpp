// The frame diff of the terminal view. The renderer keeps what it last sent for every cell and
// the terminal's pen and cursor, so a frame costs only the cells that changed, the colour
// changes between runs, and the cursor moves between changed runs.
#include "terminal/renderer.h"

#include <algorithm>

#include "shell/cp437.h"
#include "terminal/views.h"

namespace weather {

namespace {

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// How light a PC colour looks, from black (0) to white (15): on a terminal without colours a
// cell whose background is lighter than its text is shown in reverse video.
int lightness(int pcIndex) {
  static constexpr std::array<int, 16> kLightness{0, 1, 7,  8,  3, 4,  6,  11,
                                                  5, 6, 12, 13, 9, 10, 14, 15};
  return kLightness[static_cast<std::size_t>(pcIndex & 15)];
}

// A space, or a no-break space: a cell that shows only its background.
bool isBlank(char32_t ch) {
  return ch == U' ' || ch == 0xA0;
}

// A gap this short on the cursor's row is cheaper to write again than to jump over.
constexpr int kLongestRewrittenGap = 3;

// An erase leaves the cursor where its run starts. Inside a row, the cell after the run then
// costs a cursor move (4 bytes or more) on top of the erase's own 4 or 5 ("ESC [ n X"), so a run
// of blanks is erased from 10 on; a run to the row's end is followed by a move anyway (the next
// change is on another row), and is erased from 5 on.
constexpr int kShortestErasedRun = 10;
constexpr int kShortestErasedRunToEnd = 5;

// A region scroll costs bytes of its own (the region set and reset, a move to its bottom, a line
// feed a row: some 20 bytes), about what 4 cells cost written with their moves and colours: it is
// sent only when it saves more cells than that.
constexpr int kScrollCostInCells = 4;

}  // namespace

int Renderer::ansiIndex(int pcIndex) {
  static constexpr std::array<int, 16> kMap{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kMap[static_cast<std::size_t>(pcIndex & 15)];
}

void Renderer::render(const Screen& screen, std::string& out) {
  lookFrame(screen, terminal_.view, looks_);
  std::string body;
  if (!valid_ || screen.resetCount() != shownResets_ || screen.width() != shownWidth_) {
    paintAll(screen, body);
  } else if (screen.scrollCount() != shownScrolls_) {
    const std::uint64_t scrolls = screen.scrollCount() - shownScrolls_;
    if (scrollPays(scrolls)) sendScroll(scrolls, body);
    shownScrolls_ = screen.scrollCount();
  }
  sendPictures(screen, body);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= shownWidth_; ++column) {
      const CellLook look = looks_.at(row, column);
      if (look.ch == kPictureCell) {
        shown(row, column) = Shown{look, true};  // sendPictures drew it
        continue;
      }
      const Shown& was = shown(row, column);
      if (!was.known || !looksAlike(was.look, look)) {
        if (terminal_.bce && terminal_.colours >= 8 && look.ch == U' ') {
          const int last = eraseRun(row, column, look, body);
          if (last > 0) {
            column = last;
            continue;
          }
        }
        sendCell(row, column, look, body);
      }
    }
  }
  placeCursor(screen, body);
  // Nothing written between frames (a notice, the way out) finds the line-drawing set on.
  encoder_.leaveLineDrawing(body);
  if (body.empty()) return;
  out += "\x1b[?2026h";
  out += body;
  out += "\x1b[?2026l";
}

// Pictures for the graphics screen where the view shows pixels; leaving it takes them away.
void Renderer::sendPictures(const Screen& screen, std::string& out) {
  if (!showsPixels(terminal_.view)) return;
  if (screen.mode() != ScreenMode::graphics) {
    pixels_.leave(out);
    return;
  }
  if (pixels_.send(screen, out)) {
    cursorRow_ = 0;  // terminals leave the cursor in different places after a picture
    pen_ = Pen{};
  }
}

std::string Renderer::leaveBytes() const {
  std::string bytes = "\x1b[?2026l\x1b[0m";
  if (terminal_.scrollRegion) bytes += "\x1b[r";
  bytes += terminal_.showCursor;
  bytes += encoder_.leaveBytes();
  bytes += PixelView::clear(terminal_.view);
  return bytes;
}

// Spaces on one background from `column` on: erased in one go when that is shorter than
// writing them. Returns the last column erased, 0 when nothing was.
int Renderer::eraseRun(int row, int column, CellLook look, std::string& out) {
  int last = column;
  while (last < shownWidth_) {
    const CellLook next = looks_.at(row, last + 1);
    if (next.ch != U' ' || next.bg != look.bg) break;
    ++last;
  }
  const int count = last - column + 1;
  const bool toEnd = last == shownWidth_;
  const bool wholeRest = toEnd && shownWidth_ >= columns_;
  if (count < (toEnd ? kShortestErasedRunToEnd : kShortestErasedRun)) return 0;
  moveTo(row, column, out);
  // An erase shows only the background: the foreground stays as it is.
  // Where the pen's colours are known, only the background is sent.
  if (pen_.fg >= 0 && pen_.bold >= 0) {
    const int bg = penFor(look).bg;
    if (bg != pen_.bg) {
      out += "\x1b[";
      appendNumber(out, bg);
      out += 'm';
      pen_.bg = bg;
    }
  } else {
    setPen(look, out);
  }
  if (wholeRest && !terminal_.eraseLine.empty()) {
    out += terminal_.eraseLine;
  } else {
    out += "\x1b[";
    appendNumber(out, count);
    out += 'X';
  }
  for (int c = column; c <= last; ++c) shown(row, c) = Shown{look, true};
  return last;
}

void Renderer::paintAll(const Screen& screen, std::string& out) {
  // The screen is cleared: pictures go too, and the whole picture is sent again.
  if (showsPixels(terminal_.view)) pixels_.leave(out);
  out += "\x1b[0m";
  pen_ = Pen{};
  for (Shown& cell : shown_) cell.known = false;
  if (terminal_.bce && terminal_.colours >= 8 && screen.width() >= columns_) {
    // The screen is erased in the background most blanks have.
    std::array<int, 16> blanks{};
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= screen.width(); ++column) {
        const CellLook look = looks_.at(row, column);
        if (look.ch == U' ') ++blanks[look.bg & 15];
      }
    }
    const CellLook blank{
        U' ', 7,
        static_cast<std::uint8_t>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin())};
    setPen(blank, out);
    // Only the cells that show a space on that background are done; the rest are sent.
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= screen.width(); ++column) {
        const CellLook look = looks_.at(row, column);
        if (look.ch == U' ' && look.bg == blank.bg) shown(row, column) = Shown{blank, true};
      }
    }
  } else if (terminal_.colours < 8) {
    // Without colours the erase leaves plain blanks: every blank not in reverse video is done.
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= screen.width(); ++column) {
        const CellLook look = looks_.at(row, column);
        if (isBlank(look.ch) && penFor(look).reverse != 1) shown(row, column) = Shown{look, true};
      }
    }
  }
  out += "\x1b[H\x1b[2J";
  cursorShown_ = -1;
  cursorRow_ = 1;
  cursorColumn_ = 1;
  shownWidth_ = screen.width();
  shownScrolls_ = screen.scrollCount();
  shownResets_ = screen.resetCount();
  valid_ = true;
}

// Worth it when it leaves fewer cells to send than repainting the rows in place.
bool Renderer::scrollPays(std::uint64_t scrolls) const {
  if (scrolls >= static_cast<std::uint64_t>(Screen::kScrollRows)) return false;
  if (!terminal_.scrollRegion) return false;
  // A region scroll would move the pictures under what was last sent of them.
  if (showsPixels(terminal_.view)) return false;
  const int n = static_cast<int>(scrolls);
  int inPlace = 0, afterScroll = n * shownWidth_;
  for (int row = 1; row <= Screen::kScrollRows; ++row) {
    for (int column = 1; column <= shownWidth_; ++column) {
      const CellLook look = looks_.at(row, column);
      const Shown& here = shown(row, column);
      inPlace += !here.known || !looksAlike(here.look, look);
      if (row + n <= Screen::kScrollRows) {
        const Shown& below = shown(row + n, column);
        afterScroll += !below.known || !looksAlike(below.look, look);
      }
    }
  }
  return afterScroll + kScrollCostInCells < inPlace;
}

// Scrolls terminal rows 1-24 by line feeds at the bottom of a scroll region; the rows that come
// in are painted afresh, since terminals differ in the colour they give them.
void Renderer::sendScroll(std::uint64_t scrolls, std::string& out) {
  const int n = static_cast<int>(scrolls);
  // Right of a narrower screen the terminal keeps its own colours.
  if (shownWidth_ < columns_) {
    out += "\x1b[0m";
    pen_ = Pen{};
  }
  out += "\x1b[1;24r\x1b[24;1H";
  out.append(static_cast<std::size_t>(n), '\n');
  out += "\x1b[r";
  cursorRow_ = 1;
  cursorColumn_ = 1;
  for (int row = 1; row <= Screen::kScrollRows; ++row) {
    for (int column = 1; column <= Screen::kMaxColumns; ++column) {
      shown(row, column) = row + n <= Screen::kScrollRows ? shown(row + n, column) : Shown{};
    }
  }
}

void Renderer::sendCell(int row, int column, CellLook look, std::string& out) {
  moveTo(row, column, out);
  setPen(look, out);
  encoder_.append(out, look.ch);
  shown(row, column) = Shown{look, true};
  // A character in the terminal's last column leaves the cursor waiting to wrap.
  if (column >= columns_) {
    cursorRow_ = 0;
  } else {
    cursorColumn_ = column + 1;
  }
}

void Renderer::moveTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  if (row == cursorRow_ && column > cursorColumn_ &&
      column - cursorColumn_ <= kLongestRewrittenGap) {
    bool samePen = true;
    for (int c = cursorColumn_; c < column; ++c) {
      const Shown& gap = shown(row, c);
      samePen =
          samePen && gap.known &&
          (penFor(gap.look) == pen_ || (isBlank(gap.look.ch) && penFor(gap.look).bg == pen_.bg &&
                                        penFor(gap.look).reverse == pen_.reverse));
    }
    if (samePen) {
      for (int c = cursorColumn_; c < column; ++c) encoder_.append(out, shown(row, c).look.ch);
      cursorColumn_ = column;
      return;
    }
  }
  if (row == cursorRow_ && column > cursorColumn_) {
    out += "\x1b[";
    appendNumber(out, column - cursorColumn_);
    out += 'C';
  } else {
    out += "\x1b[";
    if (row != 1 || column != 1) {
      appendNumber(out, row);
      if (column != 1) {
        out += ';';
        appendNumber(out, column);
      }
    }
    out += 'H';
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

// A blank shows only its background (and, without colours, whether it is reversed), so a blank
// whose foreground alone changed needs no bytes.
bool Renderer::looksAlike(CellLook shown, CellLook wanted) const {
  if (shown == wanted) return true;
  if (!isBlank(shown.ch) || !isBlank(wanted.ch)) return false;
  const Pen a = penFor(shown), b = penFor(wanted);
  return a.bg == b.bg && a.reverse == b.reverse;
}

// The attributes a cell is drawn with. Below 16 colours a bright foreground is bold and a
// bright background falls back to its dark twin; with no colours at all, only bold (bright
// text) and reverse video (a background lighter than the text) are left.
Renderer::Pen Renderer::penFor(CellLook look) const {
  if (terminal_.colours < 8) {
    const bool reverse = terminal_.reverse && lightness(look.bg) > lightness(look.fg);
    const int shown = reverse ? look.bg : look.fg;
    return Pen{.fg = Pen::kNoColour,
               .bg = Pen::kNoColour,
               .bold = terminal_.bold && (shown & 8) != 0 ? 1 : 0,
               .reverse = reverse ? 1 : 0};
  }
  const int fg = ansiIndex(look.fg), bg = ansiIndex(look.bg);
  if (terminal_.colours >= 16) {
    return Pen{
        .fg = fg < 8 ? 30 + fg : 90 + fg - 8, .bg = bg < 8 ? 40 + bg : 100 + bg - 8, .bold = 0};
  }
  return Pen{.fg = 30 + (fg & 7), .bg = 40 + (bg & 7), .bold = fg >= 8 ? 1 : 0};
}

// Sends only the attributes that change.
void Renderer::setPen(CellLook look, std::string& out) {
  const Pen want = penFor(look);
  if (want == pen_) return;
  if (terminal_.colours < 8) {
    // Attributes are turned off all at once, then the wanted ones on.
    out += "\x1b[0";
    if (want.bold == 1) out += ";1";
    if (want.reverse == 1) out += ";7";
    out += 'm';
    pen_ = want;
    return;
  }
  std::string codes;
  auto add = [&codes](int code) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(code);
  };
  // Bold is only ever set on terminals of under 16 colours; a fresh pen has it off.
  if (want.bold != pen_.bold && pen_.bold != Pen::kUnknown) add(want.bold ? 1 : 22);
  if (want.bold == 1 && pen_.bold == Pen::kUnknown) add(1);
  // Some terminals fix a bold colour when it is set, so the colour goes again with the bold.
  if (want.fg != pen_.fg || want.bold != pen_.bold) add(want.fg);
  if (want.bg != pen_.bg) add(want.bg);
  out += "\x1b[";
  out += codes;
  out += 'm';
  pen_ = want;
}

void Renderer::placeCursor(const Screen& screen, std::string& out) {
  // Over a picture the terminal's cursor would be drawn into it, and some terminals repaint the
  // cell it leaves from their text, not the picture: there it stays hidden, as the PC's cursor
  // did on its graphics screen.
  const bool overPicture = screen.mode() == ScreenMode::graphics && showsPixels(terminal_.view) &&
                           screen.cursorRow() <= PixelView::kPictureRows;
  if (screen.cursorVisible() && !overPicture) {
    moveTo(screen.cursorRow(), std::min(screen.cursorColumn(), shownWidth_), out);
    if (cursorShown_ != 1) out += terminal_.showCursor;
    cursorShown_ = 1;
  } else if (cursorShown_ != 0) {
    out += terminal_.hideCursor;
    cursorShown_ = 0;
  }
}

}  // namespace weather
