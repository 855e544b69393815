// Turns the screen model into the bytes that bring a terminal from the last frame it was sent
// to the model's frame: only the cells that differ, one colour change per run of colours, a
// scroll of rows 1-24 as a region scroll, all framed as one synchronized update. What each cell
// looks like is the views' business (terminal/cell_look.h): the renderer is the one writer of
// their looks, with the diff, the pen, the cursor, erases and scrolls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shell/screen.h"
#include "terminal/cell_look.h"
#include "terminal/pixel_view.h"
#include "terminal/text_encoder.h"

namespace weather {

struct TerminalCaps {
  // Colours the terminal type shows; under 16, bright colours are sent as bold (foreground)
  // or as their dark twin (background); under 8 (none), no colour is sent at all and the PC's
  // attributes are shown with bold and reverse video, where the terminal has them.
  int colours = 256;
  bool bold = true;     // terminfo "bold"
  bool reverse = true;  // terminfo "rev"
  // Columns of the terminal: a cell written in the last one leaves the cursor in limbo.
  int columns = 80;
  // Erases (ED, EL, ECH) fill with the current background (terminfo "bce", with "ech"): runs of
  // blanks are then erased rather than written.
  bool bce = true;
  // What the terminal's entry lists for these; a sequence it lacks is empty and not sent (a
  // cursor that cannot be hidden stays where it is; without a scroll region, scrolled rows are
  // repainted; without an erase to the line's end, blanks are written).
  std::string showCursor = "\x1b[?25h";  // cnorm
  std::string hideCursor = "\x1b[?25l";  // civis
  std::string eraseLine = "\x1b[K";      // el
  bool scrollRegion = true;              // csr
  // The locale's character set, and the terminal's line-drawing set for the rest.
  Charset charset = Charset::utf8;
  LineDrawing lines{};
  // How the graphics screen is drawn: in characters, or as pictures.
  GraphicsView graphics = GraphicsView::braille;
  // A cell's size in device pixels, for the pictures.
  terminal::CellSize cell{10, 20};
};

class Renderer {
 public:
  explicit Renderer(TerminalCaps caps)
      : caps_(std::move(caps)), encoder_(caps_.charset, caps_.lines) {}

  void setCaps(TerminalCaps caps) {
    caps_ = std::move(caps);
    encoder_ = TextEncoder(caps_.charset, caps_.lines);
    invalidate();
  }
  // The terminal's content is unknown (first frame, back from a suspension, a resize): the
  // next frame clears it and paints every cell.
  void invalidate() {
    valid_ = false;
    pixels_.invalidate();
  }

  // What must be written before the terminal is given back: the frame's end, the pen and scroll
  // region reset, the cursor shown, and every picture taken away.
  std::string leaveBytes() const;

  // Appends the bytes of the next frame to `out`; appends nothing when nothing changed.
  void render(const Screen& screen, std::string& out);

  // PC palette index to ANSI colour index (blue and red swap places, and so on).
  static int ansiIndex(int pcIndex);

  using View = CellLook;

 private:
  // A cell the terminal shows; `known` is false where the terminal's content is not ours.
  struct Shown {
    View view;
    bool known = false;
  };

  // The terminal's attributes as sent: SGR colour codes and bold; -1 where not known.
  struct Pen {
    int fg = -1, bg = -1;
    int bold = -1;
    int reverse = -1;  // only on terminals without colours
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  Pen penFor(View view) const;
  bool looksAlike(View shown, View wanted) const;

  void paintAll(const Screen& screen, std::string& out);
  bool scrollPays(std::uint64_t scrolls) const;
  void sendScroll(std::uint64_t scrolls, std::string& out);
  void sendCell(int row, int column, View view, std::string& out);
  int eraseRun(int row, int column, View view, std::string& out);
  void moveTo(int row, int column, std::string& out);
  void setPen(View view, std::string& out);
  void placeCursor(const Screen& screen, std::string& out);
  Shown& shown(int row, int column) { return shown_[(row - 1) * Screen::kMaxColumns + column - 1]; }
  const Shown& shown(int row, int column) const {
    return shown_[(row - 1) * Screen::kMaxColumns + column - 1];
  }

  void sendPictures(const Screen& screen, std::string& out);

  TerminalCaps caps_;
  FrameLooks looks_;  // the frame being sent, as the view sees it
  PixelView pixels_;
  TextEncoder encoder_;
  bool valid_ = false;
  std::array<Shown, Screen::kRows * Screen::kMaxColumns> shown_{};
  int shownWidth_ = 0;
  std::uint64_t shownScrolls_ = 0;
  std::uint64_t shownResets_ = 0;
  // Where the terminal's cursor is; row 0 when not known.
  int cursorRow_ = 0, cursorColumn_ = 0;
  int cursorShown_ = -1;  // -1 not known
  Pen pen_;
};

}  // namespace weather
