// Pauses and key waits in the order keys were typed, and the hand-over with its lead-in.
#include "shell/program_flow.h"

#include <gtest/gtest.h>

#include "shell/scripted_device.h"
#include "tests/support/golden.h"

namespace weather {
namespace {

TEST(ProgramFlow, KeysTypedDuringAPauseAnswerTheNextWaitsInOrder) {
  ScriptedDevice device;
  device.type("ab");
  Console console(device, DisplayMode::colour);
  pause(console, 999);
  EXPECT_EQ(waitForKey(console), "a");
  EXPECT_EQ(waitForKey(console), "b");
  EXPECT_EQ(device.pauses(), std::vector<long>{999});
}

TEST(ProgramFlow, HandOffPrintsTheLeadInAndMessageThenStartsTheMenu) {
  ScriptedDevice device;
  Console console(device, DisplayMode::askAgain);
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
  EXPECT_EQ(console.displayMode(), DisplayMode::askAgain);
}

}  // namespace
}  // namespace weather
