// A picture's labels are found by the exact eight bytes of a glyph. Only letters and digits
// are looked for: the shapes of punctuation and line characters (a dash, a bar, a dot) are also
// what a coastline or a grid line makes by chance, and are better drawn as pixels.
#include "terminal/glyph_cells.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "shell/cp437.h"
#include "shell/font.h"

namespace weather {

namespace {

using Pattern = std::array<std::uint8_t, 8>;

Pattern cellPattern(const ScreenMemory& pixels, int row, int column) {
  Pattern pattern{};
  for (int y = 0; y < 8; ++y) pattern[y] = pixels[byteOffset(8 * (column - 1), 8 * (row - 1) + y)];
  return pattern;
}

bool isLabelCharacter(std::uint8_t code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z');
}

// The letters and digits, sorted by their glyphs for a binary search.
const std::vector<std::pair<Pattern, std::uint8_t>>& labelGlyphs() {
  static const std::vector<std::pair<Pattern, std::uint8_t>> table = [] {
    std::vector<std::pair<Pattern, std::uint8_t>> entries;
    for (int code = 0; code < 256; ++code) {
      if (isLabelCharacter(static_cast<std::uint8_t>(code))) {
        entries.emplace_back(glyph(static_cast<std::uint8_t>(code)),
                             static_cast<std::uint8_t>(code));
      }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  return table;
}

}  // namespace

std::uint8_t pictureColour(const Screen& screen, int row, int column, bool isText) {
  constexpr std::uint8_t kPicture = 7;
  constexpr std::uint8_t kDrawnOver = 15;
  if (isText) return kDrawnOver;
  const bool drawnOver =
      cellPattern(screen.pixels(), row, column) != cellPattern(screen.backdrop(), row, column);
  return drawnOver ? kDrawnOver : kPicture;
}

std::optional<char32_t> glyphCharacter(const Screen& screen, int row, int column) {
  const Pattern pattern = cellPattern(screen.pixels(), row, column);
  const std::uint8_t printed = screen.at(row, column).ch;
  if (pattern == glyph(printed)) return printed == 0 ? U' ' : cp437ToUnicode(printed);
  const auto& table = labelGlyphs();
  const auto found =
      std::lower_bound(table.begin(), table.end(), std::pair{pattern, std::uint8_t{0}});
  if (found == table.end() || found->first != pattern) return std::nullopt;
  return cp437ToUnicode(found->second);
}

}  // namespace weather
