// Two blocks a cell is all a console font offers, so a half is drawn when it holds a line: at
// least a few of its 32 pixels, enough for a coastline or grid line crossing it, while a stray
// pixel or two of a dotted line's end stays dark. Cells that spell a glyph are drawn as text.
#include "terminal/blocks_view.h"

#include <bit>

#include "terminal/glyph_cells.h"

namespace weather {

namespace {

constexpr std::uint8_t kDark = 0;
constexpr int kPixelsForAHalf = 3;

int litPixels(const ScreenMemory& pixels, int row, int column, int firstLine) {
  int count = 0;
  for (int y = firstLine; y < firstLine + 4; ++y) {
    count += std::popcount(pixels[byteOffset(8 * (column - 1), 8 * (row - 1) + y)]);
  }
  return count;
}

char32_t blockOf(const ScreenMemory& pixels, int row, int column) {
  const bool upper = litPixels(pixels, row, column, 0) >= kPixelsForAHalf;
  const bool lower = litPixels(pixels, row, column, 4) >= kPixelsForAHalf;
  if (upper && lower) return U'\u2588';
  if (upper) return U'\u2580';
  if (lower) return U'\u2584';
  return U' ';
}

}  // namespace

void lookBlocks(const Screen& screen, FrameLooks& looks) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      const std::optional<char32_t> text = glyphCharacter(screen, row, column);
      const char32_t ch = text.value_or(blockOf(screen.pixels(), row, column));
      looks.at(row, column) = {ch, pictureColour(screen, row, column, text.has_value()), kDark};
    }
  }
}

}  // namespace weather
