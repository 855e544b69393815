// The display mode travels with the console from program to program; only colour mode changes
// colours, and an answer of lower-case "m" leaves the next program to ask again.
#include "shell/display_mode.h"

#include "shell/console.h"
#include "shell/program_flow.h"

namespace weather {

DisplayMode handedInDisplayMode(std::string_view text) {
  if (text == "C") return DisplayMode::colour;
  if (text == "M") return DisplayMode::monochrome;
  return DisplayMode::askAgain;
}

DisplayMode answeredDisplayMode(const Key& answer) {
  if (answer == "M") return DisplayMode::monochrome;
  if (answer == "m") return DisplayMode::askAgain;
  return DisplayMode::colour;
}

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
