// Code 0 shows as a blank; every other code as its Unicode twin, so that no byte of the model
// ever reaches the terminal as a control.
#include "terminal/text_view.h"

#include "shell/cp437.h"

namespace weather {

void lookText(const Screen& screen, FrameLooks& looks) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      const Cell cell = screen.at(row, column);
      looks.at(row, column) = {cell.ch == 0 ? U' ' : cp437ToUnicode(cell.ch), cell.fg, cell.bg};
    }
  }
}

}  // namespace weather
