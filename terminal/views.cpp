// Each view works out the looks of the cells it draws; this only picks one.
#include "terminal/views.h"

#include "terminal/blocks_view.h"
#include "terminal/braille_view.h"
#include "terminal/text_view.h"

namespace weather {

void lookFrame(const Screen& screen, GraphicsView graphics, FrameLooks& looks) {
  if (screen.mode() == ScreenMode::text) {
    lookText(screen, looks);
  } else if (graphics == GraphicsView::blocks) {
    lookBlocks(screen, looks);
  } else {
    lookBraille(screen, looks);
  }
  if (screen.mode() == ScreenMode::graphics && showsPixels(graphics)) {
    // Pictures cover every row but the last, which stays text (and braille where no glyph is).
    for (int row = 1; row < Screen::kRows; ++row) {
      for (int column = 1; column <= screen.width(); ++column) {
        looks.at(row, column) = {kPictureCell, 15, 0};
      }
    }
  }
}

}  // namespace weather
