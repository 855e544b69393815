// Entry of the date and the six observations, each refused until it is a number in its range.
#pragma once

#include "shell/console.h"
#include "skyjudge/observations.h"

namespace weather::skyjudge {

// Reads entries until one is a whole number from low to high; the caller has printed its
// prompt without ending the row, so the "? " follows it.
float askWholeNumber(Console& console, float low, float high);
// The same, decimals accepted.
float askNumber(Console& console, float low, float high);

// Month, day and year, once per run; ends with an empty screen.
void askDate(Console& console, Observations& observations);
// Wind direction, pressure, trend, cloud type, humidity and temperature, each on its own
// screen; ends with an empty screen.
void askObservations(Console& console, Observations& observations);

}  // namespace weather::skyjudge
