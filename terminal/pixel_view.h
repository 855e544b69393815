// The graphics screen as real pixels, for terminals that show images (sixel, the kitty graphics
// protocol): rows 1-24 as pictures, each 8 x 8 block of the screen filling one terminal cell,
// the first frame whole and later frames only the cells whose pixels changed, as small pictures
// over the old ones. Row 25 stays text: a picture that touches a terminal's last row scrolls it.
#pragma once

#include <string>

#include "shell/screen.h"
#include "terminal/cell_look.h"
#include "terminal/kitty.h"
#include "terminal/pixel_canvas.h"

namespace weather {

class PixelView {
 public:
  // The rows the pictures cover; the rest of the screen is drawn as characters.
  static constexpr int kPictureRows = Screen::kRows - 1;

  PixelView() = default;
  // Pictures as `view` sends them (sixel or kitty; a character view sends none), each screen
  // cell `cell` device pixels.
  PixelView(GraphicsView view, CellSize cell) : view_(view), cell_(cell) {}

  // What the terminal shows is unknown (a first frame, a resize, a return from a suspension):
  // the next frame sends the whole picture.
  void invalidate() { shown_ = false; }
  // Appends what brings the terminal's pictures to the screen's pixels: the whole picture, or
  // the changed cells. Leaves the cursor anywhere. Gives whether it sent anything.
  bool send(const Screen& screen, std::string& out);
  // What takes every picture of `view` away (the screen leaves the graphics mode, or the suite
  // ends); nothing for sixel, whose pixels the text written over them replaces.
  static std::string clear(GraphicsView view);
  // Appends `clear` when pictures stand, and forgets them.
  void leave(std::string& out);

 private:
  void sendRect(const ScreenMemory& pixels, CellRect rect, std::string& out);

  GraphicsView view_ = GraphicsView::braille;
  CellSize cell_{};
  bool shown_ = false;
  ScreenMemory sent_{};
  KittyLayers layers_;
};

}  // namespace weather
