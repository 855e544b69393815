// The graphics screen in braille: each 8 x 8 cell one character of 2 x 4 dots, a dot lit when
// any of its 4 x 2 pixels is, so an 80 x 25 terminal shows all 640 x 200 pixels.
#pragma once

#include "terminal/cell_look.h"

namespace weather {

void lookBraille(const Screen& screen, FrameLooks& looks);

}  // namespace weather
