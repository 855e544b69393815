// The observations of one forecast and the date they were made on. Every field is a
// single-precision real, exactly as entered.
#pragma once

namespace weather::skyjudge {

struct Observations {
  float month = 0;
  float day = 0;
  float year = 0;
  float windDirection = 0;   // 1 N, 2 NE, 3 E, 4 SE, 5 S, 6 SW, 7 W, 8 NW, 9 no wind
  float pressure = 0;        // inches of mercury
  float barometerTrend = 0;  // 1 steady, 2 rising fast, 3 slowly rising, 4 falling fast,
                             // 5 slowly falling
  float cloudType = 0;       // 1 cirrus ... 8 cumulus, 9 no clouds
  float humidity = 0;        // per cent
  float temperature = 0;     // degrees Fahrenheit
};

}  // namespace weather::skyjudge
