// The page's copy of the screen drawn as the page draws it, in the PC's own pixels: the graphics
// screen's memory, lit pixels white; or the cells in the 8 x 8 font and the 16 colours, a
// 40-column cell twice as wide, and the text cursor, when shown and lit in its blink, as the two
// bottom lines of its cell in the cell's foreground colour. The graphics screen has no cursor.
// The browser tests hold the canvas against this picture.
#pragma once

#include <vector>

#include "web/wire.h"

namespace weather::wire {

// 640 x 200 colours, row by row from the top left.
std::vector<Rgb> pagePicture(const PageScreen& page, const Hello& hello, bool cursorLit);

}  // namespace weather::wire
