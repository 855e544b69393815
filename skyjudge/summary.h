// After each forecast: the summary of the entries, the question of another forecast, and the
// way out to the menu.
#pragma once

#include "shell/console.h"
#include "skyjudge/observations.h"

namespace weather::skyjudge {

// The date, temperature, humidity and pressure below the forecast, then a pause.
void printSummary(Console& console, const Observations& observations);
// True for another forecast; only "Q" or "q" quits.
bool askAnotherForecast(Console& console);
// The closing message, then the menu.
[[noreturn]] void leaveForecaster(Console& console);

}  // namespace weather::skyjudge
