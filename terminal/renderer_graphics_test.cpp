// The graphics screen on the terminal: braille cells for pixels, characters where a cell holds
// exactly the glyph printed there, and only the changed cells sent.
#include <gtest/gtest.h>

#include "shell/font.h"
#include "terminal/renderer.h"
#include "terminal/views.h"

namespace weather {
namespace {

// What the braille view shows in one cell.
char32_t brailleCell(const Screen& screen, int row, int column) {
  FrameLooks looks;
  lookFrame(screen, GraphicsView::braille, looks);
  return looks.at(row, column).ch;
}

std::string frame(Renderer& renderer, const Screen& screen) {
  std::string out;
  renderer.render(screen, out);
  return out;
}

TEST(RendererGraphics, PixelsAsBrailleAndTextAsCharacters) {
  Screen screen;
  screen.setGraphicsMode();
  // Cell (1, 1): the top-left pixel and the bottom-right pixel.
  setPixel(screen.pixels(), 0, 0, true);
  setPixel(screen.pixels(), 7, 7, true);
  // Cell (1, 2): every pixel.
  for (int y = 0; y < 8; ++y) screen.pixels()[byteOffset(8, y)] = 0xFF;
  screen.moveCursor(3, 5);
  screen.printText("Miami");
  EXPECT_EQ(brailleCell(screen, 1, 1), U'\u2881');  // dots 1 and 8
  EXPECT_EQ(brailleCell(screen, 1, 2), U'\u28FF');
  EXPECT_EQ(brailleCell(screen, 1, 3), U' ');
  EXPECT_EQ(brailleCell(screen, 3, 5), U'M');
  // A pixel set inside a text cell: the cell no longer holds the glyph and shows as braille.
  setPixel(screen.pixels(), 8 * 5 + 7, 8 * 2 + 7, !pixelAt(screen.pixels(), 8 * 5 + 7, 8 * 2 + 7));
  EXPECT_GE(brailleCell(screen, 3, 6), U'\u2800');
  EXPECT_LE(brailleCell(screen, 3, 6), U'\u28FF');
}

TEST(RendererGraphics, AChangeOfAFewPixelsSendsOnlyTheirCells) {
  Screen screen;
  screen.setGraphicsMode();
  for (int x = 0; x < 640; ++x) setPixel(screen.pixels(), x, 100, true);
  Renderer renderer(TerminalDescription{});
  frame(renderer, screen);
  for (int y = 50; y < 61; ++y) {
    for (int x = 200; x < 212; ++x) setPixel(screen.pixels(), x, y, true);
  }
  const std::string out = frame(renderer, screen);
  // 12 x 11 pixels touch at most 3 x 3 cells: a cursor move and 3 characters a row.
  EXPECT_LT(out.size(), 80u) << out.size();
}

}  // namespace
}  // namespace weather
