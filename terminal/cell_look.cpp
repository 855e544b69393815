// Picks the view for the screen's mode.
#include "terminal/cell_look.h"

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
}

}  // namespace weather
