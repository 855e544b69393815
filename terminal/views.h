// Picks the view for the screen's mode: the text screen as characters, the graphics screen in
// braille dots or half blocks, and the cells that pictures cover.
#pragma once

#include "shell/screen.h"
#include "terminal/cell_look.h"

namespace weather {

// The looks of every cell the screen shows (its width in columns): the characters and colours
// of the text screen, or the graphics screen drawn by `graphics`.
void lookFrame(const Screen& screen, GraphicsView graphics, FrameLooks& looks);

}  // namespace weather
