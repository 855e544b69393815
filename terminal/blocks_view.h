// The graphics screen in the block characters every console font has (the Linux console has no
// braille): each 8 x 8 cell an upper half, a lower half, both or neither.
#pragma once

#include "terminal/cell_look.h"

namespace weather {

void lookBlocks(const Screen& screen, FrameLooks& looks);

}  // namespace weather
