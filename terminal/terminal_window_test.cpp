// The window: a resize drawn once its size has settled, a size that changed nothing ignored,
// and whether the screen fits, with the notice that asks for more room.
#include "terminal/terminal_window.h"

#include <gtest/gtest.h>

namespace weather {
namespace {

constexpr WindowSize k80x25{.columns = 80, .rows = 25, .pixelWidth = 800, .pixelHeight = 500};

TEST(TerminalWindow, AResizeIsDrawnOnceItsSizeHasSettled) {
  TerminalWindow window;
  window.take(k80x25, 1'000);
  window.drawn();
  EXPECT_EQ(window.usUntilSettled(1'000), -1);

  window.take(k80x25, 2'000);  // the same size again: nothing to draw
  EXPECT_EQ(window.usUntilSettled(2'000), -1);
  EXPECT_FALSE(window.settle(1'000'000));

  const WindowSize wider{.columns = 100, .rows = 30};
  window.take(wider, 10'000);
  window.take(k80x25, 50'000);  // dragged back: drawn whole all the same
  EXPECT_EQ(window.size(), k80x25);
  EXPECT_EQ(window.usUntilSettled(60'000), kResizeSettleMicroseconds - 10'000);
  EXPECT_FALSE(window.settle(50'000 + kResizeSettleMicroseconds - 1));
  EXPECT_TRUE(window.settle(50'000 + kResizeSettleMicroseconds));
  EXPECT_FALSE(window.settle(50'000 + kResizeSettleMicroseconds)) << "drawn once";
  EXPECT_EQ(window.usUntilSettled(50'000 + kResizeSettleMicroseconds), -1);
}

TEST(TerminalWindow, FitsAndTheNotice) {
  const struct {
    WindowSize size;
    int width;
    bool fits;
  } cases[] = {
      {{.columns = 80, .rows = 25}, 80, true},  {{.columns = 79, .rows = 25}, 80, false},
      {{.columns = 80, .rows = 24}, 80, false}, {{.columns = 40, .rows = 25}, 40, true},
      {{.columns = 40, .rows = 25}, 80, false}, {{}, 80, true},  // a window that does not tell
  };
  for (const auto& c : cases) {
    TerminalWindow window;
    window.take(c.size, 1);
    EXPECT_EQ(window.fits(c.width), c.fits) << c.size.columns << " x " << c.size.rows;
  }
  TerminalWindow small;
  small.take({.columns = 60, .rows = 20}, 1);
  EXPECT_EQ(small.notice(80), "Please make the terminal at least 80 x 25 (it is 60 x 20).");
}

}  // namespace
}  // namespace weather
