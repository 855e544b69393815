// Turns the screen model into the bytes that bring a terminal from the last frame it was sent
// to the model's frame: only the cells that differ, one colour change per run of colours, a
// scroll of rows 1-24 as a region scroll, all framed as one synchronized update. What each cell
// looks like is the views' business (terminal/cell_look.h): the renderer is the one writer of
// their looks, with the diff, the pen, the cursor, erases and scrolls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "shell/screen.h"
#include "terminal/cell_look.h"
#include "terminal/pixel_view.h"
#include "terminal/terminal_description.h"
#include "terminal/text_encoder.h"

namespace weather {

class Renderer {
 public:
  // Draws on the terminal as `terminal` describes it, a window `columns` wide.
  explicit Renderer(TerminalDescription terminal, int columns = 80)
      : terminal_(std::move(terminal)),
        columns_(columns),
        pixels_(terminal_.view, terminal_.cell),
        encoder_(terminal_.charset, terminal_.lines) {}

  // The terminal is described anew (its replies came): the next frame repaints with it.
  void describe(TerminalDescription terminal) {
    terminal_ = std::move(terminal);
    pixels_ = PixelView(terminal_.view, terminal_.cell);
    encoder_ = TextEncoder(terminal_.charset, terminal_.lines);
    invalidate();
  }
  // The window is `columns` wide now (after a resize, or a notice): the next frame repaints.
  void setColumns(int columns) {
    columns_ = columns;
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

 private:
  // A cell the terminal shows; `known` is false where the terminal's content is not ours.
  struct Shown {
    CellLook look;
    bool known = false;
  };

  // The terminal's attributes as sent: SGR colour codes, bold and reverse as 0 or 1.
  struct Pen {
    // Not known: nothing was sent since the terminal's state was lost.
    static constexpr int kUnknown = -1;
    // No colour at all: a terminal without colours is sent only bold and reverse video.
    static constexpr int kNoColour = -2;
    int fg = kUnknown, bg = kUnknown;
    int bold = kUnknown;
    int reverse = kUnknown;  // only on terminals without colours
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  Pen penFor(CellLook look) const;
  bool looksAlike(CellLook shown, CellLook wanted) const;

  void paintAll(const Screen& screen, std::string& out);
  bool scrollPays(std::uint64_t scrolls) const;
  void sendScroll(std::uint64_t scrolls, std::string& out);
  void sendCell(int row, int column, CellLook look, std::string& out);
  int eraseRun(int row, int column, CellLook look, std::string& out);
  void moveTo(int row, int column, std::string& out);
  void setPen(CellLook look, std::string& out);
  void placeCursor(const Screen& screen, std::string& out);
  Shown& shown(int row, int column) { return shown_[(row - 1) * Screen::kMaxColumns + column - 1]; }
  const Shown& shown(int row, int column) const {
    return shown_[(row - 1) * Screen::kMaxColumns + column - 1];
  }

  void sendPictures(const Screen& screen, std::string& out);

  TerminalDescription terminal_;
  // Columns of the terminal's window: a cell written in the last one leaves the cursor in limbo.
  int columns_;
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
