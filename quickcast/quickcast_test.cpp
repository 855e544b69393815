// quickcast from the handed-in display mode to the hand-over, on the scripted device, compared
// with the screens a user sees at each wait.
#include "quickcast/quickcast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/scripted_device.h"
#include "tests/support/dialogue.h"
#include "tests/support/golden.h"

namespace weather::quickcast {
namespace {

using testing::screenMatches;
using Wait = ScriptedDevice::Wait;

const std::string kStars(38, '*');
const std::string kDashes(39, '-');

// Runs quickcast to its hand-over with the given keys; returns the device with its frames.
ScriptedDevice runWith(DisplayMode mode, const std::string& keys,
                       std::optional<DisplayMode> modeAfter = std::nullopt) {
  testing::Dialogue run = testing::runDialogue(runQuickcast, mode, keys);
  EXPECT_EQ(run.handedTo, "MENU") << "quickcast did not hand over";
  EXPECT_EQ(run.modeAfter, modeAfter.value_or(mode));
  EXPECT_EQ(run.device.keysLeft(), 0u);
  return std::move(run.device);
}

const std::vector<std::string> kQuestionScreen = {
    "",
    kStars,
    "     PEBBLEWICK WEATHER FORECASTER",
    "  SIX QUESTIONS, ONE OUTLOOK FOR TODAY",
    kStars,
    "",
    "       <Press ENTER to Continue>",
    "",
    "PLEASE ANSWER THE FOLLOWING QUESTIONS:",
    "",
    "IS THE SUN SHINING (Y/N)?",
    "LOOK LIKE STAYING THAT WAY (Y/N)?",
    "IS THERE A WIND (Y/N)?",
    "IS IT GETTING STRONGER (Y/N)?",
    "DOES IT LOOK LIKE RAINING (Y/N)?",
    "CAN YOU HEAR THUNDER (Y/N)?",
};

const std::vector<std::string> kQuestionColours =
    testing::paint(kQuestionScreen, "0AAAA0C0B0EEEEEE");

TEST(Quickcast, ColourRunWithEveryAnswerNo) {
  // Enter at the first prompt, six answers that are not "Y" (a lower-case "y" among them), and
  // a letter and an Enter at the two later prompts.
  const ScriptedDevice device = runWith(DisplayMode::colour,
                                        "\rNny\r\x1bx"
                                        "a\r");
  const auto waits = device.keyWaitScreens();
  ASSERT_EQ(waits.size(), 9u);
  EXPECT_EQ(device.pauses(), (std::vector<long>{999, 999, 999, 2000, 3000}));
  EXPECT_EQ(waits[1].width(), 40);
  EXPECT_TRUE(screenMatches(waits[6], kQuestionScreen, kQuestionColours));

  // Two blanks before "PERIODS" and before "SLOWLY": the 49-character line goes on in row 6.
  const std::string outlook = "CLOUDY  PERIODS, LIGHT WINDS  SLOWLY DECREASING, ";
  ASSERT_EQ(outlook.size(), 49u);
  const std::vector<std::string> kOutlookNo = {"",
                                               " ** PEBBLEWICK WEATHER FORECASTER **",
                                               kDashes,
                                               "THE OUTLOOK FOR THE REST OF THE DAY IS",
                                               outlook.substr(0, 40),
                                               outlook.substr(40),
                                               "CHANCE OF RAIN LESS THAN 10%; ",
                                               "CHANCE OF THUNDERSTORMS LATER.",
                                               "",
                                               "       <Press ENTER to Continue>"};
  EXPECT_TRUE(screenMatches(waits[7], kOutlookNo, testing::paint(kOutlookNo, "0AAEEEEE0C")));

  std::vector<std::string> report = kOutlookNo;
  report.insert(
      report.end(),
      {"", "   THE BAROMETRIC PRESSURE IS 41.8", "KILOPASCALS AND RISING. THE TEMPERATURE",
       "HERE IS 21 DEGREES CELSIUS, OR", "74 DEGREES FAHRENHEIT.", "", "",
       "MAY THE FORCE BE WITH YOU !", "", "       <Press ENTER to Continue>"});
  EXPECT_TRUE(screenMatches(waits[8], report, testing::paint(report, "0AAEEEEE0C0EEEE00E0C")));

  // The closing line of 48 characters takes two rows, in light magenta.
  const Screen& farewell = device.frames()[device.frames().size() - 2].screen;
  EXPECT_EQ(farewell.rowText(22), ".....HAVE A DAY, WEATHER OR NOT IT'S    ");
  EXPECT_EQ(farewell.rowText(23).substr(0, 8), "  SUNNY!");
  EXPECT_EQ(farewell.at(22, 1).fg, 13);
  EXPECT_EQ(farewell.at(23, 8).fg, 13);
  EXPECT_EQ(farewell.foreground(), 14);

  const Screen& handOver = device.lastFrame().screen;
  EXPECT_EQ(device.lastFrame().wait, Wait::present);
  EXPECT_EQ(handOver.width(), 80);
  EXPECT_TRUE(
      screenMatches(handOver, {"", "", "         ............. LOADING MAIN MENU, PLEASE WAIT !"}));
}

TEST(Quickcast, EveryAnswerYes) {
  const ScriptedDevice device = runWith(DisplayMode::colour, "\rYYYYYY\r\r");
  const auto waits = device.keyWaitScreens();
  const Screen& outlook = waits[7];
  EXPECT_EQ(outlook.rowText(5).substr(0, 33), "SUNNY ALL DAY, WINDS INCREASING, ");
  EXPECT_EQ(outlook.rowText(6).substr(0, 16), "CHANCE OF RAIN; ");
  // The thunder text fills its row, so its full stop starts the next one.
  EXPECT_EQ(outlook.rowText(7), "THUNDERSTORMS AND HIGH WINDS APPROACHING");
  EXPECT_EQ(outlook.rowText(8).substr(0, 2), ". ");
  EXPECT_EQ(outlook.rowText(10).substr(0, 32), "       <Press ENTER to Continue>");
}

TEST(Quickcast, MixedAnswersChooseEachPhraseOnItsOwn) {
  const ScriptedDevice device = runWith(DisplayMode::colour, "\rYnYnYn\r\r");
  const auto waits = device.keyWaitScreens();
  const Screen& outlook = waits[7];
  EXPECT_EQ(outlook.rowText(5), "SUNNY  PERIODS, WINDS  SLOWLY DECREASING");
  EXPECT_EQ(outlook.rowText(6).substr(0, 3), ",  ");
  EXPECT_EQ(outlook.rowText(7).substr(0, 16), "CHANCE OF RAIN; ");
  EXPECT_EQ(outlook.rowText(8).substr(0, 30), "CHANCE OF THUNDERSTORMS LATER.");
}

TEST(Quickcast, MonochromeChangesNoColour) {
  for (const DisplayMode mode : {DisplayMode::monochrome, DisplayMode::askAgain}) {
    // Asked again, the answer "m" keeps the run monochrome.
    const std::string keys = mode == DisplayMode::askAgain ? "m\rYYYYYY\r\r" : "\rYYYYYY\r\r";
    const ScriptedDevice device = runWith(mode, keys);
    for (const auto& frame : device.frames()) {
      for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= frame.screen.width(); ++column) {
          const Cell cell = frame.screen.at(row, column);
          ASSERT_EQ(cell.fg, 7) << "mode " << mode << " row " << row << " column " << column;
          ASSERT_EQ(cell.bg, 0);
        }
      }
    }
    const auto waits = device.keyWaitScreens();
    EXPECT_TRUE(screenMatches(waits[waits.size() - 3], kQuestionScreen));
  }
}

TEST(Quickcast, AnEmptyHandedInModeAsksTheQuestionFirst) {
  const ScriptedDevice device =
      runWith(DisplayMode::askAgain, "x\rYYYYYY\r\r", DisplayMode::colour);
  const Screen& question = device.frames().front().screen;
  EXPECT_EQ(question.rowText(10).substr(0, 64),
            "    Do you want (C)olor or (M)onochrome display [Default is C ] ");
  // "x" counts as colour: the title box is light green.
  EXPECT_EQ(device.frames()[1].screen.at(2, 1).fg, 10);
}

}  // namespace
}  // namespace weather::quickcast
