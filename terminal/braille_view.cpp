// Braille dots are numbered down the left column (1, 2, 3, 7) and the right (4, 5, 6, 8); the
// character is U+2800 plus one bit a dot. Cells that spell a glyph are drawn as text instead.
#include "terminal/braille_view.h"

#include "terminal/glyph_cells.h"

namespace weather {

namespace {

// The graphics screen stands on black.
constexpr std::uint8_t kDark = 0;

char32_t brailleOf(const ScreenMemory& pixels, int row, int column) {
  static constexpr std::uint8_t kDotBits[4][2] = {
      {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  unsigned dots = 0;
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t bits = pixels[byteOffset(8 * (column - 1), 8 * (row - 1) + y)];
    if (bits & 0xF0) dots |= kDotBits[y / 2][0];
    if (bits & 0x0F) dots |= kDotBits[y / 2][1];
  }
  return dots == 0 ? U' ' : static_cast<char32_t>(0x2800 + dots);
}

}  // namespace

void lookBraille(const Screen& screen, FrameLooks& looks) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      const std::optional<char32_t> text = glyphCharacter(screen, row, column);
      const char32_t ch = text.value_or(brailleOf(screen.pixels(), row, column));
      looks.at(row, column) = {ch, pictureColour(screen, row, column, text.has_value()), kDark};
    }
  }
}

}  // namespace weather
