// The display mode travels with the console from program to program; only the exact text "C"
// turns colours on, and a lower-case "m" stays as typed so the next program asks again.
#include "shell/display_mode.h"

namespace weather {

void askDisplayMode(Console& console) {
  console.setColour(7, 0, 0);
  const std::string& mode = console.displayMode();
  if (mode == "C" || mode == "M") return;
  console.clearScreen();
  console.moveCursor(10, 5);
  console.printText("Do you want (C)olor or (M)onochrome display [Default is C ] ");
  const Key key = waitForKey(console);
  console.printLine(key);
  console.setDisplayMode(key == "M" || key == "m" ? key : "C");
}

void applyColour(Console& console, int foreground, int background) {
  if (console.displayMode() == "C") console.setColour(foreground, background, 0);
}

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
