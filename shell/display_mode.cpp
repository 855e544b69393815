// What a handed-in text and an answer make of the display mode; an answer of lower-case "m"
// leaves the next program to ask again.
#include "shell/display_mode.h"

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

}  // namespace weather
