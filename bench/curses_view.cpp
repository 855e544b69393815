// curses behind a pipe: its output goes into a pipe large enough for any frame, and after each
// update the pipe is read empty, so every byte is counted against the frame that caused it.
// A pipe write is complete when write() returns, unlike a pseudo-terminal, whose far end may
// see the bytes a little later. The size comes from LINES and COLUMNS, as for any curses
// program whose output is not a terminal.
#include "bench/curses_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "terminal/renderer.h"
#include "terminal/views.h"

// Last: curses defines macros (clear, move, erase, ...) that would clash with our names.
#include <curses.h>

namespace weather::bench {

namespace {

constexpr const char* kTerminalType = "xterm-256color";
constexpr int kRows = Screen::kRows;
constexpr int kColumns = Screen::kMaxColumns;
// A frame of the whole map in braille is under 20 KiB; the pipe holds far more, so curses never
// blocks on a full pipe while nobody reads it.
constexpr int kPipeSize = 1 << 20;

// One pair for each foreground and background of the PC palette; pair 0 stays the terminal's
// own colours, which cells right of a 40-column screen show (our renderer clears them with the
// default pen too).
short pairOf(int fg, int bg) {
  return static_cast<short>(1 + 16 * fg + bg);
}

}  // namespace

struct CursesView::Curses {
  int readEnd = -1;
  FILE* output = nullptr;
  FILE* input = nullptr;
  SCREEN* screen = nullptr;

  ~Curses() {
    if (screen != nullptr) {
      endwin();
      delscreen(screen);
    }
    if (output != nullptr) std::fclose(output);
    if (input != nullptr) std::fclose(input);
    if (readEnd >= 0) ::close(readEnd);
  }
};

CursesView::CursesView() : curses_(std::make_unique<Curses>()) {
  // Wide characters reach the terminal as UTF-8 only in a UTF-8 locale.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr &&
      std::setlocale(LC_CTYPE, "en_US.UTF-8") == nullptr) {
    throw std::runtime_error("no UTF-8 locale for curses");
  }
  ::setenv("LINES", std::to_string(kRows).c_str(), 1);
  ::setenv("COLUMNS", std::to_string(kColumns).c_str(), 1);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for curses");
  curses_->readEnd = fds[0];
  (void)::fcntl(fds[0], F_SETPIPE_SZ, kPipeSize);
  const int flags = ::fcntl(fds[0], F_GETFL);
  ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
  curses_->output = ::fdopen(fds[1], "w");
  curses_->input = std::fopen("/dev/null", "r");
  if (curses_->output == nullptr || curses_->input == nullptr) {
    if (curses_->output == nullptr) ::close(fds[1]);
    throw std::runtime_error("no streams for curses");
  }

  curses_->screen = newterm(kTerminalType, curses_->output, curses_->input);
  if (curses_->screen == nullptr) throw std::runtime_error("curses has no xterm-256color entry");
  set_term(curses_->screen);
  if (LINES != kRows || COLS != kColumns) {
    throw std::runtime_error("curses sees " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                             ", not 80 x 25");
  }
  // The usual set-up of a full-screen program. No typeahead check: the input is /dev/null,
  // always readable, and would cut updates short.
  cbreak();
  noecho();
  nonl();
  typeahead(-1);
  // Pair 0 is the terminal's own colours, as right of a 40-column screen in our view.
  if (start_color() != OK || use_default_colors() != OK || COLORS < 16 || COLOR_PAIRS < 257) {
    throw std::runtime_error("curses lacks default colours, 16 colours or 256 pairs");
  }
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 16; ++bg) {
      init_pair(pairOf(fg, bg), static_cast<short>(Renderer::ansiIndex(fg)),
                static_cast<short>(Renderer::ansiIndex(bg)));
    }
  }
  // The first update sends curses's terminal set-up (alternate screen, modes) and clears the
  // screen; like our terminal device's own set-up, that is no frame's cost.
  leaveok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  std::fflush(curses_->output);
  setupBytes_ = drain();
  setup_ = lastFrame_;
}

CursesView::~CursesView() = default;

std::size_t CursesView::draw(const Screen& screen) {
  FrameLooks looks;
  lookFrame(screen, GraphicsView::braille, looks);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      wchar_t text[2] = {L' ', L'\0'};
      short pair = 0;
      if (column <= screen.width()) {
        const CellLook view = looks.at(row, column);
        text[0] = static_cast<wchar_t>(view.ch);
        pair = pairOf(view.fg, view.bg);
      }
      cchar_t cell;
      setcchar(&cell, text, A_NORMAL, pair, nullptr);
      // The bottom-right cell is stored, though the cursor cannot move past it.
      mvwadd_wch(stdscr, row - 1, column - 1, &cell);
    }
  }
  if (screen.cursorVisible()) {
    curs_set(1);
    leaveok(stdscr, FALSE);
    wmove(stdscr, screen.cursorRow() - 1, std::min(screen.cursorColumn(), screen.width()) - 1);
  } else {
    curs_set(0);
    leaveok(stdscr, TRUE);
  }
  wnoutrefresh(stdscr);
  doupdate();
  std::fflush(curses_->output);
  return drain();
}

std::size_t CursesView::drain() {
  lastFrame_.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(curses_->readEnd, buffer, sizeof buffer);
    if (count > 0) {
      lastFrame_.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    break;
  }
  return lastFrame_.size();
}

}  // namespace weather::bench
