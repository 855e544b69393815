// The character views of the graphics screen, cell by cell: pixels as braille dots or half
// blocks, and cells that spell a glyph (printed text, the map picture's labels) as characters.
#include <gtest/gtest.h>

#include "shell/font.h"
#include "terminal/views.h"

namespace weather {
namespace {

// Draws one 8 x 8 pattern into cell (row, column) of the graphics screen.
void drawCell(Screen& screen, int row, int column, const Glyph& pattern) {
  for (int y = 0; y < 8; ++y) {
    screen.pixels()[byteOffset(8 * (column - 1), 8 * (row - 1) + y)] = pattern[y];
  }
}

char32_t cellIn(const Screen& screen, GraphicsView view, int row, int column) {
  FrameLooks looks;
  lookFrame(screen, view, looks);
  return looks.at(row, column).ch;
}

TEST(GraphicsViews, PixelsAsDotsOrBlocksAndLabelsAsText) {
  struct Case {
    const char* name;
    Glyph pattern;
    char32_t braille;
    char32_t blocks;
  };
  const Case cases[] = {
      {"nothing", {}, U' ', U' '},
      {"a line near the top", {0, 0xFF, 0, 0, 0, 0, 0, 0}, U'\u2809', U'\u2580'},
      {"a line near the bottom", {0, 0, 0, 0, 0, 0, 0xFF, 0}, U'\u28C0', U'\u2584'},
      {"a vertical line", {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}, U'\u2847', U'\u2588'},
      {"a lone pixel", {0, 0, 0, 0x01, 0, 0, 0, 0}, U'\u2810', U' '},
      // The map picture's own labels, drawn with the font: text in every view.
      {"the label letter W", glyph('W'), U'W', U'W'},
      {"the label digit 7", glyph('7'), U'7', U'7'},
      // A dash is also what a grid line makes by chance: pixels, not text.
      {"a dash's shape", glyph('-'), U'\u2812', U'\u2580'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.setGraphicsMode();
    drawCell(screen, 5, 10, c.pattern);
    EXPECT_EQ(cellIn(screen, GraphicsView::braille, 5, 10), c.braille);
    EXPECT_EQ(cellIn(screen, GraphicsView::blocks, 5, 10), c.blocks);
  }
}

TEST(GraphicsViews, TextPrintedOnTheGraphicsScreenStaysText) {
  Screen screen;
  screen.setGraphicsMode();
  screen.moveCursor(20, 9);
  screen.printText("ANNA -80.00");
  for (GraphicsView view : {GraphicsView::braille, GraphicsView::blocks}) {
    std::u32string row;
    for (int column = 9; column <= 19; ++column) row += cellIn(screen, view, 20, column);
    EXPECT_EQ(row, U"ANNA -80.00");
  }
}

// The loaded picture's lines are grey and what is drawn over it white, so a storm symbol
// stands out from the coast in the character views.
TEST(GraphicsViews, WhatIsDrawnOverThePictureStandsOut) {
  Screen screen;
  screen.setGraphicsMode();
  drawCell(screen, 5, 10, {0, 0xFF, 0, 0, 0, 0, 0, 0});  // a coast
  drawCell(screen, 5, 11, {0, 0xFF, 0, 0, 0, 0, 0, 0});
  screen.keepAsBackdrop();
  drawCell(screen, 5, 11, {0x18, 0xFF, 0x18, 0, 0, 0, 0, 0});  // a symbol over the coast
  for (GraphicsView view : {GraphicsView::braille, GraphicsView::blocks}) {
    FrameLooks looks;
    lookFrame(screen, view, looks);
    EXPECT_EQ(looks.at(5, 10).fg, 7);
    EXPECT_EQ(looks.at(5, 11).fg, 15);
  }
}

}  // namespace
}  // namespace weather
