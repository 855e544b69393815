// The display mode travels with the console from program to program; only colour mode changes
// colours.
#include "shell/display_question.h"

#include "shell/program_flow.h"

namespace weather {

void askDisplayMode(Console& console) {
  console.setColour(7, 0, 0);
  if (console.displayMode() != DisplayMode::askAgain) return;
  console.clearScreen();
  console.moveCursor(10, 5);
  console.printText("Do you want (C)olor or (M)onochrome display [Default is C ] ");
  const Key key = waitForKey(console);
  console.printLine(key);
  console.setDisplayMode(answeredDisplayMode(key));
}

void applyColour(Console& console, int foreground, int background) {
  if (console.displayMode() == DisplayMode::colour) console.setColour(foreground, background, 0);
}

}  // namespace weather
