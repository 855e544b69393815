// Pauses and key waits go straight to the device, which draws the screen first; the hand-over
// ends the running program, and the launcher starts the menu.
#include "shell/program_flow.h"

namespace weather {

void pause(Console& console, long steps) {
  console.device().pause(console.screen(), steps);
}

Key waitForKey(Console& console) {
  return console.device().waitKey(console.screen());
}

void handOffToMenu(Console& console, std::string_view message, LeadIn leadIn) {
  if (leadIn.cursor) {
    console.moveCursor(leadIn.cursor->first, leadIn.cursor->second);
  } else {
    console.printLine();
    console.printLine();
  }
  console.printLine(message);
  console.startProgram(kMenuName);
}

}  // namespace weather
