// Cells of the graphics screen that hold exactly a glyph of our 8 x 8 font, shown as that
// character by every character view: the text printed on the graphics screen (the storm's name,
// the readout, the prompts) and the map picture's own labels ("75W", "25N") stay readable.
#pragma once

#include <optional>

#include "shell/screen.h"

namespace weather {

// The character the cell's pixels spell: the one printed there when they are exactly its glyph,
// else a letter or digit whose glyph they are exactly; nothing for any other picture.
std::optional<char32_t> glyphCharacter(const Screen& screen, int row, int column);

}  // namespace weather
