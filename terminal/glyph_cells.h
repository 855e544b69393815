// Cells of the graphics screen that hold exactly a glyph of our 8 x 8 font, shown as that
// character by every character view: the text printed on the graphics screen (the storm's name,
// the readout, the prompts) and the map picture's own labels ("75W", "25N") stay readable.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/screen.h"

namespace weather {

// The character the cell's pixels spell: the one printed there when they are exactly its glyph,
// else a letter or digit whose glyph they are exactly; nothing for any other picture.
std::optional<char32_t> glyphCharacter(const Screen& screen, int row, int column);

// The colour a character view draws a cell of the graphics screen in: the loaded picture's own
// lines grey, and what was drawn over it since (the storm symbol, the track) and text bright
// white, so that a symbol stands out from the coast it sits on.
std::uint8_t pictureColour(const Screen& screen, int row, int column, bool isText);

}  // namespace weather
