// The menu and the launcher on the scripted device: choosing, leaving, the colour rule, and the
// display mode carried from program to program.
#include <gtest/gtest.h>

#include "menu/programs.h"
#include "shell/scripted_device.h"
#include "tests/support/dialogue.h"
#include "tests/support/golden.h"

namespace weather::menu {
namespace {

// The suite as `weather` starts it: the menu first.
void startAtTheMenu(Console& console) {
  runSuite(console, "MENU");
}

TEST(Menu, LeaveKeysEndTheSuite) {
  for (const Key& leave : {Key("Q"), Key("q"), Key(1, kEscape)}) {
    const testing::Dialogue run = testing::runDialogue(startAtTheMenu, DisplayMode::colour, leave);
    EXPECT_EQ(run.handedTo, std::nullopt);  // the suite ends
    EXPECT_EQ(run.device.frames().size(), 1u);
  }
}

TEST(Menu, ListsTheFiveProgramsAndColoursOnlyInColourMode) {
  for (const DisplayMode mode :
       {DisplayMode::colour, DisplayMode::monochrome, DisplayMode::askAgain}) {
    const testing::Dialogue run = testing::runDialogue(startAtTheMenu, mode, "q");
    const Screen& menu = run.device.frames().front().screen;
    EXPECT_TRUE(testing::screenMatches(
        menu, {"",
               "",
               "                             THE WEATHER SUITE",
               "                             \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
               "\xCD\xCD\xCD\xCD",
               "",
               "",
               "               1  SKYJUDGE    Forecast from six observations",
               "",
               "               2  COLDCHART   Wind-chill chart, on screen or on paper",
               "",
               "               3  HOTCHART    Heat-index chart, on screen or on paper",
               "",
               "               4  GALEPLOT    Hurricane tracker on a map",
               "",
               "               5  QUICKCAST   Yes/no forecaster",
               "",
               "",
               "               Q  Leave the suite",
               "",
               "",
               "               Press 1 to 5, or Q to leave:"}));
    const bool colour = mode == DisplayMode::colour;
    EXPECT_EQ(menu.at(3, 30).fg, colour ? 14 : 7) << mode;
    EXPECT_EQ(menu.at(15, 19).fg, colour ? 11 : 7) << mode;
  }
}

TEST(Menu, OtherKeysChooseNothing) {
  ScriptedDevice device;
  device.type("x06");
  device.typeKey(specialKey(scan::f1));
  device.typeKey("\r");
  device.type("q");
  Console console(device, DisplayMode::colour);
  runSuite(console, "MENU");
  const auto& frames = device.frames();
  ASSERT_EQ(frames.size(), 6u);
  for (const auto& frame : frames) {
    EXPECT_TRUE(testing::screenMatches(frame.screen, testing::textPicture(frames[0].screen)));
  }
}

TEST(Menu, ChoosingQuickcastRunsItAndComesBackWithTheDisplayMode) {
  // The menu, quickcast with "m" asked and answered again, then the menu again.
  const testing::Dialogue run =
      testing::runDialogue(startAtTheMenu, DisplayMode::askAgain, "5m\rYYYYYY\r\rq");
  EXPECT_EQ(run.modeAfter, DisplayMode::askAgain);
  const ScriptedDevice& device = run.device;
  EXPECT_EQ(device.keysLeft(), 0u);
  // The closing message is drawn before the menu takes over.
  const auto& frames = device.frames();
  const Screen& handOver = frames[frames.size() - 2].screen;
  EXPECT_EQ(handOver.rowText(3).substr(0, 55),
            "         ............. LOADING MAIN MENU, PLEASE WAIT !");
  EXPECT_EQ(frames.back().screen.rowText(3).substr(29, 17), "THE WEATHER SUITE");
}

TEST(Launcher, StartsTheProgramItIsNamedAfter) {
  const testing::Dialogue run =
      testing::runDialogue([](Console& console) { runSuite(console, "quickcast"); },
                           DisplayMode::colour, "\rYYYYYY\r\rq");
  EXPECT_EQ(run.device.frames().front().screen.width(), 40);
  EXPECT_EQ(run.device.keysLeft(), 0u);
}

}  // namespace
}  // namespace weather::menu
