// The graphics screen as real pixels, for terminals that show images (sixel, the kitty graphics
// protocol): rows 1-24 as pictures, each 8 x 8 block of the screen filling one terminal cell,
// the first frame whole and later frames only the cells whose pixels changed, as small pictures
// over the old ones. Row 25 stays text: a picture that touches a terminal's last row scrolls it.
#pragma once

#include <string>

#include "shell/screen.h"
#include "terminal/pixel_canvas.h"

namespace weather {

enum class PixelProtocol : std::uint8_t { sixel, kitty };

class PixelView {
 public:
  // The rows the pictures cover; the rest of the screen is drawn as characters.
  static constexpr int kPictureRows = Screen::kRows - 1;

  // What the terminal shows is unknown (a first frame, a resize, a return from a suspension):
  // the next frame sends the whole picture.
  void invalidate() { shown_ = false; }
  // Appends what brings the terminal's pictures to the screen's pixels: the whole picture, or
  // the changed cells. Leaves the cursor anywhere. Gives whether it sent anything.
  bool send(const Screen& screen, PixelProtocol protocol, terminal::CellSize cell,
            std::string& out);
  // Appends what takes every picture away (the screen leaves the graphics mode, or the suite
  // ends); nothing for sixel, whose pixels the text written over them replaces.
  static std::string clear(PixelProtocol protocol);
  // Appends `clear` when pictures stand, and forgets them.
  void leave(PixelProtocol protocol, std::string& out);

 private:
  void sendRect(const ScreenMemory& pixels, PixelProtocol protocol, terminal::CellSize cell,
                terminal::CellRect rect, std::string& out);

  bool shown_ = false;
  ScreenMemory sent_{};
  // kitty keeps each small picture as a layer of its own: after this many the whole picture is
  // sent again and the small ones are deleted, so they never pile up.
  static constexpr unsigned kLayersBeforeRepaint = 64;
  unsigned layers_ = 0;
};

}  // namespace weather
