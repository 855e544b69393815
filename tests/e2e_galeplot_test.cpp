// galeplot, the real binary in a pseudo-terminal: what a symbol placement changes on the braille
// map, resizes of the pixel views, and the terminal's replies coming in pieces over a slow link.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "galeplot/projection.h"
#include "tests/support/e2e.h"
#include "tests/support/pty_terminal.h"

namespace weather::testing {
namespace {

using namespace std::chrono_literals;

// galeplot on the braille map: placing a position changes only the cells of the two symbols
// (the new one drawn, the old one removed), the readout and the entry line.
TEST(E2eGaleplot, APositionChangesOnlyTheCellsAroundItsSymbols) {
  PtyTerminal terminal(suite("galeplot", "C", "0"));
  ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
  terminal.send("ANDREW\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current longitude", kWait)) << terminal.describe();
  terminal.send("-80\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current latitude", kWait)) << terminal.describe();
  terminal.mark();
  terminal.send("25\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new longitude", kWait)) << terminal.describe();
  const std::size_t mapBytes = terminal.bytesSinceMark();
  const TermScreen before = terminal.screen();
  // Rows hold braille, several bytes a cell: the texts are looked for, not counted to.
  EXPECT_NE(before.rowText(20).find("ANDREW"), std::string::npos) << before.rowText(20);
  EXPECT_NE(before.rowText(23).find(" -80.00 W    25.00 N    "), std::string::npos);
  // The map is drawn in braille.
  int braille = 0;
  for (int column = 1; column <= 80; ++column) {
    const std::string& text = before.at(10, column).text;
    braille += text.size() == 3 && static_cast<unsigned char>(text[0]) == 0xE2 &&
               (static_cast<unsigned char>(text[1]) & 0xFC) == 0xA0;
  }
  EXPECT_GT(braille, 10);

  terminal.send("-70\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new latitude", kWait)) << terminal.describe();
  terminal.mark();
  terminal.send("20\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER  1 for new location", kWait))
      << terminal.describe();
  const std::size_t placementBytes = terminal.bytesSinceMark();
  const TermScreen after = terminal.screen();

  // The cells the symbols' 12 x 11 pixels cover, from the symbol's corner pixel.
  auto coveredBy = [](double longitude, double latitude, int row, int column) {
    const int x = galeplot::pixelColumn(longitude - galeplot::kCornerWest);
    const int y = galeplot::pixelRow(latitude + galeplot::kCornerNorth);
    return row >= y / 8 + 1 && row <= (y + 10) / 8 + 1 && column >= x / 8 + 1 &&
           column <= (x + 11) / 8 + 1;
  };
  int nearOld = 0, nearNew = 0;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (after.at(row, column) == before.at(row, column)) continue;
      const bool old = coveredBy(-80, 25, row, column), fresh = coveredBy(-70, 20, row, column);
      nearOld += old;
      nearNew += fresh;
      EXPECT_TRUE(old || fresh || row == 23) << "cell " << row << "," << column << " changed";
    }
  }
  EXPECT_GT(nearOld, 0);
  EXPECT_GT(nearNew, 0);
  std::printf("[ figures  ] whole map screen: %zu bytes; one symbol placement: %zu bytes\n",
              mapBytes, placementBytes);
  EXPECT_LT(placementBytes, 400u);

  terminal.send("3");
  leaveFromTheMenu(terminal);
}

// Pictures are the costliest thing the suite sends: a resize that changes nothing sends nothing,
// and a window dragged through many sizes is repainted once, when its size has settled.
TEST(E2eGaleplot, OnlyARealResizeRepaintsTheMapOnceItHasSettled) {
  struct Case {
    const char* view;
    std::string_view wholePicture;  // what starts the picture of rows 1-24
  };
  for (const Case& c :
       {Case{"sixel", "\x1bP0;1;0q\"1;1;800;480"}, Case{"kitty", "a=T,f=100,i=1,"}}) {
    SCOPED_TRACE(c.view);
    PtyOptions options = suite("galeplot", "C", "0");
    options.environment.emplace_back("WEATHER_GRAPHICS", c.view);
    PtyTerminal terminal(options);
    ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
    // libvterm shows a kitty picture's bytes as text, so prompts are looked for in the bytes.
    auto prompted = [&terminal](std::string_view prompt) {
      return terminal.waitUntil(
          [&] { return terminal.output().find(prompt, terminal.markedAt()) != std::string::npos; },
          kWait);
    };
    terminal.mark();
    terminal.send("ANDREW\r-80\r25\r");
    ASSERT_TRUE(prompted("ENTER new longitude")) << terminal.describe();
    terminal.drain(200ms);

    terminal.mark();
    constexpr int kSignals = 300;
    for (int i = 0; i < kSignals; ++i) {
      terminal.signal(SIGWINCH);
      terminal.drain(std::chrono::milliseconds(5 + (i * 7) % 16));  // 5-20 ms apart
    }
    terminal.drain(300ms);
    std::printf("[ figures  ] %s: %d resizes that change nothing sent %zu bytes\n", c.view,
                kSignals, terminal.bytesSinceMark());
    EXPECT_EQ(terminal.bytesSinceMark(), 0u);

    // A window dragged through ten sizes, 20 ms apart, and back to a size that fits.
    terminal.mark();
    for (int step = 0; step < 10; ++step) {
      terminal.resize(26 + step, 81 + step);
      terminal.drain(20ms);
    }
    terminal.resize(25, 80);
    terminal.drain(500ms);
    const std::string since = terminal.output().substr(terminal.markedAt());
    std::size_t pictures = 0;
    for (std::size_t at = since.find(c.wholePicture); at != std::string::npos;
         at = since.find(c.wholePicture, at + 1)) {
      ++pictures;
    }
    EXPECT_EQ(pictures, 1u) << "the map is repainted once, after the last size";

    // The dialogue goes on as before.
    terminal.mark();
    terminal.send("-70\r20\r");
    ASSERT_TRUE(prompted("1 for new location, 2 to project")) << terminal.describe();
    terminal.send("3");
    ASSERT_NO_FATAL_FAILURE(leaveFromTheMenu(terminal));
  }
}

// Over a congested link the map's questions are answered in pieces, some only a reply's opening
// bytes, 100 ms apart: nothing of the replies is typed into the entry that follows the map.
TEST(E2eGaleplot, RepliesInPiecesAreNeverTypedIntoTheEntry) {
  PtyOptions options = suite("galeplot", "C", "0");
  options.environment.emplace_back("SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22");
  options.answers = false;
  PtyTerminal terminal(options);
  ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
  terminal.send("ANDREW\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current longitude", kWait)) << terminal.describe();
  terminal.send("-80\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current latitude", kWait)) << terminal.describe();
  terminal.mark();
  terminal.send("25\r");
  // The map's first frame asks, device attributes last.
  ASSERT_TRUE(terminal.waitUntil(
      [&] { return terminal.output().find("\x1b[c", terminal.markedAt()) != std::string::npos; },
      kWait))
      << terminal.describe();
  for (const char* piece : {"\x1b[", "6;2", "0;10t", "\x1b[", "?", "62;", "22c"}) {
    terminal.send(piece);
    terminal.drain(100ms);
  }
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new longitude", kWait)) << terminal.describe();
  terminal.drain(100ms);
  // The entry writes on the readout's row: it still shows the first position, nothing typed.
  EXPECT_NE(terminal.rowText(23).find(" -80.00 W    25.00 N"), std::string::npos)
      << terminal.rowText(23);
  terminal.send("-70\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new latitude", kWait)) << terminal.describe();
  terminal.send("20\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER  1 for new location", kWait))
      << terminal.describe();
  EXPECT_NE(terminal.rowText(23).find(" -70.00 W    20.00 N"), std::string::npos)
      << terminal.rowText(23);
  terminal.send("3");
  ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
}

}  // namespace
}  // namespace weather::testing
