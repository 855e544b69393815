// The 8 x 8 character set of the graphics screen: one glyph for every code-page-437 code, our
// own drawing. Row 0 is the top; bit 7 of a row is its leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace weather {

using Glyph = std::array<std::uint8_t, 8>;

// The glyph of a code-page-437 character. Codes without a drawing of their own (the control
// range 1-31 and 127) show as a blank or their nearest likeness.
const Glyph& glyph(std::uint8_t code);

}  // namespace weather
