// The graphics screen as pictures through the renderer: the whole picture first, then only the
// changed cells as small pictures at their place, row 25 as text, and no picture left behind
// when the screen leaves the graphics mode or the terminal is given back.
#include "terminal/pixel_view.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/renderer.h"

namespace weather {
namespace {

std::string frame(Renderer& renderer, const Screen& screen) {
  std::string out;
  renderer.render(screen, out);
  return out;
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++found;
  }
  return found;
}

Screen mapScreen() {
  Screen screen;
  screen.setGraphicsMode();
  for (int x = 0; x < 640; ++x) setPixel(screen.pixels(), x, 100, true);
  screen.moveCursor(25, 1);
  screen.printText("ENTER new longitude");
  return screen;
}

TEST(PixelView, SixelSendsTheWholePictureThenOnlyTheChangedCells) {
  Renderer renderer(
      TerminalDescription{.view = GraphicsView::sixel, .cell = {.width = 9, .height = 19}});
  Screen screen = mapScreen();
  const std::string first = frame(renderer, screen);
  EXPECT_EQ(count(first, "\x1bP0;1;0q"), 1u);
  EXPECT_NE(first.find("\x1b[1;1H\x1bP0;1;0q\"1;1;720;456"), std::string::npos)
      << "one picture of rows 1-24 at the top left";
  EXPECT_NE(first.find("ENTER new longitude"), std::string::npos) << "row 25 is text";

  EXPECT_EQ(frame(renderer, screen), "") << "nothing changed, nothing sent";

  // A symbol's few pixels in cell (5, 10): one small picture there, of that cell alone.
  setPixel(screen.pixels(), 8 * 9 + 3, 8 * 4 + 3, true);
  const std::string update = frame(renderer, screen);
  EXPECT_EQ(count(update, "\x1bP0;1;0q"), 1u);
  EXPECT_NE(update.find("\x1b[5;10H\x1bP0;1;0q\"1;1;9;19"), std::string::npos) << update;
  EXPECT_LT(update.size(), 300u);

  // Back to the text screen: characters are written over the pictures.
  screen.setTextMode();
  screen.printText("MENU");
  EXPECT_EQ(count(frame(renderer, screen), "\x1bP"), 0u);
}

// Changed cells that touch are sent as one picture of all their rows: a symbol that straddles a
// cell row must not lose its lower half.
TEST(PixelView, ChangedCellsAcrossCellRowsGoAsOnePictureOfThemAll) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pixels;  // x, y
    std::string_view picture;                 // where the one picture goes, and its size
  };
  const Case cases[] = {
      {"two cell rows, one column", {{75, 39}, {75, 40}}, "\x1b[5;10H\x1bP0;1;0q\"1;1;9;38"},
      {"three cell rows", {{75, 39}, {75, 47}, {75, 48}}, "\x1b[5;10H\x1bP0;1;0q\"1;1;9;57"},
      {"a step to the right", {{75, 39}, {75, 40}, {83, 40}}, "\x1b[5;10H\x1bP0;1;0q\"1;1;18;38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Renderer renderer(
        TerminalDescription{.view = GraphicsView::sixel, .cell = {.width = 9, .height = 19}});
    Screen screen = mapScreen();
    frame(renderer, screen);
    for (const auto& [x, y] : c.pixels) setPixel(screen.pixels(), x, y, true);
    const std::string update = frame(renderer, screen);
    EXPECT_EQ(count(update, "\x1bP0;1;0q"), 1u) << update;
    EXPECT_NE(update.find(c.picture), std::string::npos) << update;
  }
}

TEST(PixelView, KittyPicturesAreTakenAwayOnEveryWayOff) {
  Renderer renderer(
      TerminalDescription{.view = GraphicsView::kitty, .cell = {.width = 10, .height = 20}});
  Screen screen = mapScreen();
  const std::string first = frame(renderer, screen);
  EXPECT_NE(first.find("\x1b_Ga=T,f=100,i=1,p=1"), std::string::npos);
  EXPECT_NE(renderer.leaveBytes().find("\x1b_Ga=d,d=A"), std::string::npos);

  screen.setTextMode();
  EXPECT_NE(frame(renderer, screen).find("\x1b_Ga=d,d=A"), std::string::npos)
      << "leaving the graphics screen deletes its pictures";

  // A braille terminal has no pictures to take away.
  EXPECT_EQ(Renderer(TerminalDescription{}).leaveBytes().find("\x1b_G"), std::string::npos);
}

}  // namespace
}  // namespace weather
