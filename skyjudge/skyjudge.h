// skyjudge, the observation forecaster: a title screen, the date once, then forecast cycles of
// six observations, a forecast, a summary and the question of another one.
#pragma once

#include "shell/console.h"

namespace weather::skyjudge {

// The 40-column title screen, framed in double lines; leaves the colour at light blue.
void drawTitleScreen(Console& console);
// The whole program, from the display mode to the hand-over to the menu.
[[noreturn]] void runForecaster(Console& console);

}  // namespace weather::skyjudge
