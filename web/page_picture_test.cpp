#include "web/page_picture.h"

#include <gtest/gtest.h>

#include "shell/font.h"

namespace weather::wire {
namespace {

Hello sessionHello() {
  PageScreen page;
  const auto hello = decodeSessionMessage(encodeHello(), page);
  EXPECT_TRUE(hello.has_value());
  return hello->hello;
}

Rgb at(const std::vector<Rgb>& picture, int x, int y) {
  return picture[static_cast<std::size_t>(y) * kScreenWidth + x];
}

// Every pixel of a cell against its glyph, `wide` pixels for each of the glyph's.
void expectCell(const std::vector<Rgb>& picture, int left, int top, int wide, const Glyph& drawn,
                Rgb ink, Rgb paper) {
  for (int line = 0; line < 8; ++line) {
    for (int x = 0; x < 8 * wide; ++x) {
      const bool lit = (drawn[line] & (0x80u >> (x / wide))) != 0;
      ASSERT_EQ(at(picture, left + x, top + line), lit ? ink : paper)
          << "pixel " << x << "," << line << " of the cell at " << left << "," << top;
    }
  }
}

TEST(PagePicture, CellsInTheFontAndColoursFortyColumnsTwiceAsWide) {
  const Hello hello = sessionHello();
  PageScreen page;
  page.at(2, 3) = Cell{'A', 14, 1};
  page.at(25, 80) = Cell{0xB2, 15, 4};
  auto picture = pagePicture(page, hello, true);
  expectCell(picture, 16, 8, 1, glyph('A'), kPalette[14], kPalette[1]);
  expectCell(picture, 632, 192, 1, glyph(0xB2), kPalette[15], kPalette[4]);
  expectCell(picture, 0, 0, 1, glyph(' '), kPalette[7], kPalette[0]);  // a blank cell

  page.reset(Mode::text40);
  page.at(1, 40) = Cell{'W', 10, 0};
  picture = pagePicture(page, hello, true);
  expectCell(picture, 624, 0, 2, glyph('W'), kPalette[10], kPalette[0]);
  expectCell(picture, 608, 0, 2, glyph(' '), kPalette[7], kPalette[0]);
}

TEST(PagePicture, TheTextCursorIsTheCellsBottomLinesOnlyWhenShownAndLit) {
  const Hello hello = sessionHello();
  PageScreen page;
  page.at(5, 10) = Cell{'g', 12, 1};
  page.cursorRow = 5;
  page.cursorColumn = 10;
  Glyph underlined = glyph('g');
  underlined[6] = underlined[7] = 0xFF;
  page.cursorShown = true;
  expectCell(pagePicture(page, hello, true), 72, 32, 1, underlined, kPalette[12], kPalette[1]);
  expectCell(pagePicture(page, hello, false), 72, 32, 1, glyph('g'), kPalette[12], kPalette[1]);
  page.cursorShown = false;
  expectCell(pagePicture(page, hello, true), 72, 32, 1, glyph('g'), kPalette[12], kPalette[1]);
}

TEST(PagePicture, TheGraphicsScreenIsItsMemoryWhiteOnBlackWithNoCursor) {
  const Hello hello = sessionHello();
  PageScreen page;
  page.reset(Mode::graphics);
  page.at(1, 1) = Cell{'X', 15, 0};  // the text grid is not drawn on the graphics screen
  page.cursorShown = true;
  page.cursorRow = page.cursorColumn = 1;
  setPixel(page.memory, 639, 199, true);
  setPixel(page.memory, 1, 0, true);
  setPixel(page.memory, 0, 1, true);
  const auto picture = pagePicture(page, hello, true);
  int lit = 0;
  for (const Rgb& pixel : picture) lit += pixel == kPalette[15] ? 1 : 0;
  EXPECT_EQ(lit, 3);
  EXPECT_EQ(at(picture, 639, 199), kPalette[15]);
  EXPECT_EQ(at(picture, 1, 0), kPalette[15]);
  EXPECT_EQ(at(picture, 0, 1), kPalette[15]);
  EXPECT_EQ(at(picture, 0, 0), kPalette[0]);
}

}  // namespace
}  // namespace weather::wire
