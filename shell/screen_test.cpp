// The printing rules of the screen model: wrap at the right edge, scrolling of rows 1-24, and
// row 25, which never scrolls.
#include "shell/screen.h"

#include <gtest/gtest.h>

#include "tests/support/golden.h"

namespace weather {
namespace {

using testing::screenMatches;

TEST(Screen, PrintingWrapsAtTheRightEdgeUncut) {
  Screen screen;
  screen.setWidth(40);
  const std::string line = "CLOUDY  PERIODS, LIGHT WINDS  SLOWLY DECREASING, AB";  // 51 characters
  screen.printLine(line);
  EXPECT_TRUE(screenMatches(screen, {line.substr(0, 40), line.substr(40)}));
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, AFullRowEndedLeavesAnEmptyRow) {
  Screen screen;
  screen.setWidth(40);
  screen.printText(std::string(40, 'x'));
  EXPECT_EQ(screen.cursorRow(), 2);  // the cursor moves on at once
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.printLine("");
  screen.printLine("y");
  EXPECT_TRUE(screenMatches(screen, {std::string(40, 'x'), "", "y"}));
}

TEST(Screen, PrintingPastRow24ScrollsRows1To24AndKeepsRow25) {
  Screen screen;
  screen.moveCursor(25, 1);
  screen.printText("status");
  screen.moveCursor(1, 1);
  for (int i = 1; i <= 24; ++i) screen.printLine("line " + std::to_string(i));
  // The line end on row 24 scrolled at once: line 24 stands on row 23.
  EXPECT_EQ(screen.scrollCount(), 1u);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.rowText(1).substr(0, 6), "line 2");
  EXPECT_EQ(screen.rowText(23).substr(0, 7), "line 24");
  EXPECT_EQ(screen.rowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.rowText(25).substr(0, 6), "status");
}

TEST(Screen, Row25NeverScrolls) {
  Screen screen;
  screen.moveCursor(25, 75);
  screen.printText("0123456789");  // wraps onto the start of row 25
  EXPECT_EQ(screen.scrollCount(), 0u);
  EXPECT_EQ(screen.rowText(25).substr(0, 4), "6789");
  EXPECT_EQ(screen.rowText(25).substr(74), "012345");
  screen.printLine("");
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, ScrolledInRowAndClearTakeTheCurrentBackground) {
  Screen screen;
  screen.setColour(14, 1);
  screen.clear();
  EXPECT_EQ(screen.at(13, 40), (Cell{' ', 14, 1}));
  screen.setColour(7, 4);
  screen.moveCursor(24, 1);
  screen.printLine("x");
  EXPECT_EQ(screen.at(24, 1), (Cell{' ', 7, 4}));
  EXPECT_EQ(screen.at(23, 1), (Cell{'x', 7, 4}));
  EXPECT_EQ(screen.at(22, 1), (Cell{' ', 14, 1}));
}

TEST(Screen, CursorMovesAreClampedAndTheFlagIsKept) {
  Screen screen;
  screen.moveCursor(0, 200, true);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 80);
  EXPECT_TRUE(screen.cursorVisible());
  screen.moveCursor(30, -5);
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());  // no flag: the cursor stays as it was
  screen.moveCursor(3, 3, false);
  EXPECT_FALSE(screen.cursorVisible());
}

TEST(Screen, WidthChangeBlanksTheScreenAndBorderIsKept) {
  Screen screen;
  screen.printText("text");
  screen.setColour(2, 0, 9);
  screen.setWidth(40);
  EXPECT_EQ(screen.width(), 40);
  EXPECT_TRUE(screenMatches(screen, {}));
  EXPECT_EQ(screen.border(), 9);
  screen.setColour(3, 0);  // an omitted border stays
  EXPECT_EQ(screen.border(), 9);
  EXPECT_EQ(screen.at(1, 41), (Cell{' ', 7, 0}));  // outside the screen: a plain blank
}

}  // namespace
}  // namespace weather
