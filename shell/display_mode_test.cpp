// The colour question for every handed-in value and answer, and the colour rule.
#include "shell/display_mode.h"

#include <gtest/gtest.h>

#include "shell/scripted_device.h"
#include "tests/support/golden.h"

namespace weather {
namespace {

constexpr const char* kQuestion = "Do you want (C)olor or (M)onochrome display [Default is C ] ";

TEST(DisplayMode, HandedInCOrMAsksNothingAndLeavesTheScreen) {
  for (const char* mode : {"C", "M"}) {
    ScriptedDevice device;
    Console console(device, mode);
    console.setColour(12, 1);
    console.printText("left by the menu");
    askDisplayMode(console);
    EXPECT_EQ(console.displayMode(), mode);
    EXPECT_TRUE(device.frames().empty());
    EXPECT_TRUE(testing::screenMatches(console.screen(), {"left by the menu"}));
    EXPECT_EQ(console.screen().foreground(), 7);
    EXPECT_EQ(console.screen().background(), 0);
  }
}

TEST(DisplayMode, OtherHandedInValuesAskAndTheKeyDecides) {
  struct Case {
    const char* handedIn;
    Key key;
    const char* mode;
    const char* echo;
  };
  const Case cases[] = {
      {"", "m", "m", "m"},   {"m", "M", "M", "M"}, {"c", "\r", "C", "\r"}, {"x", "c", "C", "c"},
      {"CC", "x", "C", "x"}, {"", "C", "C", "C"},  {" C", "m", "m", "m"},
  };
  for (const Case& c : cases) {
    ScriptedDevice device;
    device.typeKey(c.key);
    Console console(device, c.handedIn);
    console.printText("old");
    askDisplayMode(console);
    EXPECT_EQ(console.displayMode(), c.mode) << "handed in '" << c.handedIn << "'";
    EXPECT_TRUE(testing::screenMatches(
        console.screen(),
        {"", "", "", "", "", "", "", "", "", std::string("    ") + kQuestion + c.echo}));
    EXPECT_EQ(console.screen().cursorRow(), 11);
  }
}

TEST(DisplayMode, ASpecialKeyCountsAsColour) {
  ScriptedDevice device;
  device.typeKey(specialKey(scan::f1));
  Console console(device, "");
  askDisplayMode(console);
  EXPECT_EQ(console.displayMode(), "C");
}

TEST(DisplayMode, ApplyColourActsOnlyInColourMode) {
  for (const char* mode : {"C", "M", "m", ""}) {
    ScriptedDevice device;
    Console console(device, mode);
    console.setColour(7, 0, 0);
    applyColour(console, 14);
    const bool colour = std::string(mode) == "C";
    EXPECT_EQ(console.screen().foreground(), colour ? 14 : 7) << mode;
    applyColour(console, 0, 15);
    EXPECT_EQ(console.screen().background(), colour ? 15 : 0) << mode;
  }
}

TEST(DisplayMode, KeysTypedDuringAPauseAnswerTheNextWaitsInOrder) {
  ScriptedDevice device;
  device.type("ab");
  Console console(device, "C");
  pause(console, 999);
  EXPECT_EQ(waitForKey(console), "a");
  EXPECT_EQ(waitForKey(console), "b");
  EXPECT_EQ(device.pauses(), std::vector<long>{999});
}

TEST(DisplayMode, HandOffPrintsTheLeadInAndMessageThenStartsTheMenu) {
  ScriptedDevice device;
  Console console(device, "m");
  console.printLine("last words");
  EXPECT_THROW(handOffToMenu(console, "bye", LeadIn::twoEmptyLines()), ProgramSwitch);
  EXPECT_TRUE(testing::screenMatches(device.lastFrame().screen, {"last words", "", "", "bye"}));

  console.clearScreen();
  try {
    handOffToMenu(console, ".....LOADING", LeadIn::at(10, 10));
  } catch (const ProgramSwitch& to) {
    EXPECT_EQ(to.name, "MENU");
  }
  EXPECT_EQ(device.lastFrame().screen.rowText(10).substr(0, 21), "         .....LOADING");
  EXPECT_EQ(console.displayMode(), "m");
}

}  // namespace
}  // namespace weather
