// skyjudge from the title screen through two forecasts to the hand-over, on the scripted
// device, in colour and in monochrome mode.
#include "skyjudge/skyjudge.h"

#include <gtest/gtest.h>

#include "shell/scripted_device.h"
#include "tests/support/dialogue.h"
#include "tests/support/golden.h"

namespace weather::skyjudge {
namespace {

using Wait = ScriptedDevice::Wait;

// A picture of the 40-column title screen, built by placing texts like the program does.
struct Picture {
  std::vector<std::string> text = std::vector<std::string>(25, std::string(40, ' '));
  std::vector<std::string> colours = std::vector<std::string>(25, std::string(40, ' '));
  void place(int row, int column, const std::string& s, char colour) {
    text[row - 1].replace(column - 1, s.size(), s);
    for (std::size_t i = 0; i < s.size(); ++i) {
      colours[row - 1][column - 1 + i] = s[i] == ' ' ? ' ' : colour;
    }
  }
};

const char kDH = '\xCD', kDV = '\xBA';

Picture titlePicture(bool colour) {
  auto c = [colour](char digit) { return colour ? digit : '7'; };
  Picture p;
  p.place(2, 2, '\xC9' + std::string(35, kDH) + '\xBB', c('C'));
  for (int row = 3; row <= 20; ++row) {
    p.place(row, 2, std::string(1, kDV), c('C'));
    p.place(row, 38, std::string(1, kDV), c('C'));
  }
  p.place(5, 19, "SKY", c('E'));
  p.place(7, 8, "THE WEATHER SUITE FORECASTER", c('E'));
  p.place(8, 8, std::string(26, kDH), c('9'));
  p.place(10, 9, '\xC9' + std::string(21, kDH) + '\xBB', c('A'));
  p.place(11, 9, kDV + std::string(" WEATHER  ORVANT PGM ") + kDV, c('A'));
  p.place(12, 9, kDV + std::string(21, ' ') + kDV, c('A'));
  p.place(13, 9, kDV + std::string("    Version 8.707    ") + kDV, c('A'));
  p.place(14, 9, '\xC8' + std::string(21, kDH) + '\xBC', c('A'));
  p.place(17, 10, "FROM SIX OBSERVATIONS", c('A'));
  p.place(19, 7, "FOR YOUR OWN SKIES.", c('E'));
  p.place(21, 2, '\xC8' + std::string(35, kDH) + '\xBC', c('C'));
  p.place(23, 7, "Press space bar to continue", c('9'));
  return p;
}

const std::string kBanner1 =
    "------------------[ PRESS <RETURN> TO MAKE ANOTHER FORECAST ]-----------------";
const std::string kBanner2 =
    "------------------[ OR ENTER A 'Q' TO Quit the Program now. ]--------------";

std::vector<std::string> secondForecastScreen() {
  std::vector<std::string> rows = {"",
                                   "FORECAST: SEVERE WEATHER:  STORMY WITH HIGH WINDS !",
                                   "",
                                   "",
                                   " 7 / 4 / 1987",
                                   "",
                                   "Temperature is: -5  degrees F",
                                   "",
                                   "",
                                   "Hunidity is:  0 %",
                                   "",
                                   "",
                                   "Barometric Presure is:  29.5  inches of Mercury.",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "",
                                   kBanner1 + kBanner2.substr(0, 2),
                                   kBanner2.substr(2) + "? q",
                                   "",
                                   "",
                                   "           .........LOADING MAIN MENU, PLEASE WAIT !"};
  return rows;
}

void runTwoForecasts(DisplayMode mode) {
  SCOPED_TRACE(::testing::Message() << "mode " << mode);
  const testing::Dialogue run = testing::runDialogue(
      runForecaster, mode,
      " 7\r4\r1987\r"
      "7\r30.1\r1\r8\r50\r60\r\r"    // H2: continued fair weather; Enter for another
      "1\r29.5\r4\r5\r0\r-5\rq\r");  // L5: severe weather; then quit
  EXPECT_EQ(run.handedTo, "MENU");
  EXPECT_EQ(run.modeAfter, mode);
  const ScriptedDevice& device = run.device;
  EXPECT_EQ(device.keysLeft(), 0u);
  EXPECT_EQ(device.pauses(), (std::vector<long>{3500, 3500}));

  const bool colour = mode == DisplayMode::colour;
  const Picture title = titlePicture(colour);
  const Screen& first = device.frames().front().screen;
  EXPECT_EQ(first.width(), 40);
  EXPECT_FALSE(first.cursorVisible());
  EXPECT_TRUE(testing::screenMatches(first, title.text, title.colours));

  // The first summary, alone during its pause.
  const auto& frames = device.frames();
  const auto firstPause = std::find_if(frames.begin(), frames.end(),
                                       [](const auto& f) { return f.wait == Wait::pause; });
  ASSERT_NE(firstPause, frames.end());
  const std::vector<std::string> summary = {
      "",
      "FORECAST: Continued FAIR weather for the next 24 hours. Temperatures will",
      "remain nearly constant.",
      "",
      "",
      " 7 / 4 / 1987",
      "",
      "Temperature is:  60  degrees F",
      "",
      "",
      "Hunidity is:  50 %",
      "",
      "",
      "Barometric Presure is:  30.1  inches of Mercury."};
  EXPECT_TRUE(testing::screenMatches(
      firstPause->screen, summary,
      testing::paint(summary, colour ? "EEEEEEEEEEEEEE" : "77777777777777")));

  const std::vector<std::string> last = secondForecastScreen();
  EXPECT_TRUE(testing::screenMatches(
      device.lastFrame().screen, last,
      testing::paint(last, colour ? std::string(23, 'E') : std::string(23, '7'))));
}

TEST(Skyjudge, TwoForecastsInColour) {
  runTwoForecasts(DisplayMode::colour);
}
TEST(Skyjudge, TwoForecastsInMonochrome) {
  runTwoForecasts(DisplayMode::monochrome);
}

TEST(Skyjudge, OnlyQOrLowerQQuits) {
  for (const std::string answer : {"", "N", "QUIT", "QQ", "x", " q"}) {
    ScriptedDevice device;
    device.type(" 1\r1\r1\r9\r30\r1\r1\r50\r60\r" + answer + "\r");
    Console console(device, DisplayMode::monochrome);
    // Another forecast starts: the wind question waits on a cleared screen.
    EXPECT_THROW(runForecaster(console), ScriptExhausted) << "answer '" << answer << "'";
    EXPECT_EQ(device.lastFrame().screen.rowText(2).substr(0, 41),
              "Please input numbers when prompted by a ?")
        << "answer '" << answer << "'";
  }
}

}  // namespace
}  // namespace weather::skyjudge
