// The menu and the launcher on the scripted device: choosing, leaving, the colour rule, and the
// display mode carried from program to program.
#include <gtest/gtest.h>

#include "menu/programs.h"
#include "shell/scripted_device.h"
#include "tests/support/golden.h"

namespace weather::menu {
namespace {

TEST(Menu, LeaveKeysEndTheSuite) {
  for (const Key& leave : {Key("Q"), Key("q"), Key(1, kEscape)}) {
    ScriptedDevice device;
    device.typeKey(leave);
    Console console(device, DisplayMode::colour);
    runSuite(console, "MENU");  // returns: the suite ends
    EXPECT_EQ(device.frames().size(), 1u);
  }
}

TEST(Menu, ListsTheFiveProgramsAndColoursOnlyInColourMode) {
  for (const DisplayMode mode :
       {DisplayMode::colour, DisplayMode::monochrome, DisplayMode::askAgain}) {
    ScriptedDevice device;
    device.type("q");
    Console console(device, mode);
    runSuite(console, "MENU");
    const Screen& menu = device.frames().front().screen;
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
    EXPECT_EQ(menu.at(3, 30).fg, colour ? 14 : 7) << static_cast<int>(mode);
    EXPECT_EQ(menu.at(15, 19).fg, colour ? 11 : 7) << static_cast<int>(mode);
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
  ScriptedDevice device;
  // The menu, quickcast with "m" asked and answered again, then the menu again.
  device.type("5m\rYYYYYY\r\rq");
  Console console(device, DisplayMode::askAgain);
  runSuite(console, "MENU");
  EXPECT_EQ(console.displayMode(), DisplayMode::askAgain);
  EXPECT_EQ(device.keysLeft(), 0u);
  // The closing message is drawn before the menu takes over.
  const auto& frames = device.frames();
  const Screen& handOver = frames[frames.size() - 2].screen;
  EXPECT_EQ(handOver.rowText(3).substr(0, 55),
            "         ............. LOADING MAIN MENU, PLEASE WAIT !");
  EXPECT_EQ(frames.back().screen.rowText(3).substr(29, 17), "THE WEATHER SUITE");
}

TEST(Launcher, StartsTheProgramItIsNamedAfter) {
  ScriptedDevice device;
  device.type("\rYYYYYY\r\rq");
  Console console(device, DisplayMode::colour);
  runSuite(console, "quickcast");
  EXPECT_EQ(device.frames().front().screen.width(), 40);
  EXPECT_EQ(device.keysLeft(), 0u);
}

}  // namespace
}  // namespace weather::menu
