// The display mode from every handed-in text and every answer, the colour question, and the
// colour rule.
#include "shell/display_mode.h"
#include "shell/display_question.h"

#include <gtest/gtest.h>

#include "shell/console.h"
#include "shell/scripted_device.h"
#include "tests/support/golden.h"

namespace weather {
namespace {

constexpr const char* kQuestion = "Do you want (C)olor or (M)onochrome display [Default is C ] ";

TEST(DisplayMode, OnlyExactlyCOrMHandedInSettlesTheMode) {
  const std::pair<const char*, DisplayMode> cases[] = {
      {"C", DisplayMode::colour},    {"M", DisplayMode::monochrome}, {"m", DisplayMode::askAgain},
      {"c", DisplayMode::askAgain},  {"", DisplayMode::askAgain},    {"CC", DisplayMode::askAgain},
      {" C", DisplayMode::askAgain}, {"x", DisplayMode::askAgain},
  };
  for (const auto& [text, mode] : cases) {
    EXPECT_EQ(handedInDisplayMode(text), mode) << "handed in '" << text << "'";
  }
}

TEST(DisplayMode, HandedInCOrMAsksNothingAndLeavesTheScreen) {
  for (const DisplayMode mode : {DisplayMode::colour, DisplayMode::monochrome}) {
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
    DisplayMode mode;
    const char* echo;
  };
  const Case cases[] = {
      {"", "m", DisplayMode::askAgain, "m"},   {"m", "M", DisplayMode::monochrome, "M"},
      {"c", "\r", DisplayMode::colour, "\r"},  {"x", "c", DisplayMode::colour, "c"},
      {"CC", "x", DisplayMode::colour, "x"},   {"", "C", DisplayMode::colour, "C"},
      {" C", "m", DisplayMode::askAgain, "m"},
  };
  for (const Case& c : cases) {
    ScriptedDevice device;
    device.typeKey(c.key);
    Console console(device, handedInDisplayMode(c.handedIn));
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
  Console console(device, DisplayMode::askAgain);
  askDisplayMode(console);
  EXPECT_EQ(console.displayMode(), DisplayMode::colour);
}

TEST(DisplayMode, ApplyColourActsOnlyInColourMode) {
  for (const DisplayMode mode :
       {DisplayMode::colour, DisplayMode::monochrome, DisplayMode::askAgain}) {
    ScriptedDevice device;
    Console console(device, mode);
    console.setColour(7, 0, 0);
    applyColour(console, 14);
    const bool colour = mode == DisplayMode::colour;
    EXPECT_EQ(console.screen().foreground(), colour ? 14 : 7) << static_cast<int>(mode);
    applyColour(console, 0, 15);
    EXPECT_EQ(console.screen().background(), colour ? 15 : 0) << static_cast<int>(mode);
  }
}

}  // namespace
}  // namespace weather
