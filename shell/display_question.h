// The colour question every program starts with, and the colour changes only colour mode makes:
// the console's side of the display mode (its value is shell/display_mode.h).
#pragma once

#include "shell/console.h"

namespace weather {

// Sets grey on black, then asks "colour or monochrome" unless the mode is settled.
void askDisplayMode(Console& console);
// Sets the colours in colour mode; does nothing in any other mode.
void applyColour(Console& console, int foreground, int background = 0);

}  // namespace weather
