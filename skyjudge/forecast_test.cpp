// The forecast choice against the decision tables of every pressure band, the thresholds at
// their edges, the cloud rules, and the printed rows of the outputs that join two texts.
#include "skyjudge/forecast.h"

#include <gtest/gtest.h>

#include "shell/scripted_device.h"
#include "tests/support/golden.h"

namespace weather::skyjudge {
namespace {

Observations observed(float pressure, float wind, float trend, float cloud = 1,
                      float temperature = 60, float humidity = 50) {
  Observations o;
  o.pressure = pressure;
  o.windDirection = wind;
  o.barometerTrend = trend;
  o.cloudType = cloud;
  o.temperature = temperature;
  o.humidity = humidity;
  return o;
}

char letter(const Observations& o) {
  return static_cast<char>(chooseForecast(o).output);
}

// One row a wind direction (1-9), one column a trend (1-5); "." is "the cloud rules decide",
// seen here as cirrus's P. B stands for B then C, D for D then E, V for V then W.
struct Band {
  const char* name;
  float pressures[3];  // inside the band, and its edges
  const char* rows[9];
};

const Band kBands[] = {
    {"above 30.5",
     {30.6f, 31.0f, 33.0f},
     {"...NO", "...NO", "...K.", "...GF", "...IJ", "E.E..", "E.E..", "E.E..", "....."}},
    {"above 29.9 up to 30.5",
     {30.5f, 30.0f, 29.91f},
     {"...NO", "...NO", "...K.", "...IF", "...IJ", "E.E..", "E.E..", "E.E..", "....."}},
    {"above 29.7 up to 29.9",
     {29.9f, 29.8f, 29.71f},
     {"...A.", "...A.", "...A.", "...A.", "...A.", "BBB..", "BBB..", "BBB..", "....."}},
    {"at most 29.7",
     {29.7f, 29.0f, 26.0f},
     {".HHL.", ".HHLM", ".HHLM", ".HHL.", ".HHL.", "BBB..", "BBB..", "BBB..", ".HH.."}},
};

TEST(ForecastChoice, EveryCellOfEveryPressureBand) {
  for (const Band& band : kBands) {
    for (float pressure : band.pressures) {
      for (int wind = 1; wind <= 9; ++wind) {
        for (int trend = 1; trend <= 5; ++trend) {
          const char cell = band.rows[wind - 1][trend - 1];
          const char want = cell == '.' ? 'P' : cell;
          EXPECT_EQ(letter(observed(pressure, float(wind), float(trend))), want)
              << band.name << ", pressure " << pressure << ", wind " << wind << ", trend " << trend;
        }
      }
    }
  }
}

TEST(ForecastChoice, ThresholdsAtTheirEdges) {
  struct Case {
    const char* what;
    Observations o;
    char want;
  };
  const Case cases[] = {
      {"29.7 is not above 29.7", observed(29.7f, 1, 4), 'L'},
      {"just above 29.7", observed(29.71f, 1, 4), 'A'},
      {"30.5 is not above 30.5", observed(30.5f, 4, 4), 'I'},
      {"29.9 takes the low-pressure rules", observed(29.9f, 7, 1), 'B'},
      {"humidity 70 is not above 70", observed(30.0f, 7, 1, 1, 76, 70), 'E'},
      {"humidity 71 with 76 degrees", observed(30.0f, 7, 1, 1, 76, 71), 'D'},
      {"75 degrees is not above 75", observed(30.0f, 7, 3, 1, 75, 90), 'E'},
      {"altocumulus, 76 degrees, 69%", observed(30.0f, 9, 1, 6, 76, 69), 'D'},
      {"altocumulus, 76 degrees, 68%", observed(30.0f, 9, 1, 6, 76, 68), 'U'},
      {"cumulus, 76 degrees, 69%", observed(30.0f, 9, 1, 8, 76, 69), 'V'},
      {"cumulus, 76 degrees, 68%", observed(30.0f, 9, 1, 8, 76, 68), 'W'},
      {"no clouds, 76 degrees, 69%", observed(30.0f, 9, 1, 9, 76, 69), 'V'},
      {"no clouds, 75 degrees, 90%", observed(30.0f, 9, 1, 9, 75, 90), 'W'},
      {"no wind never meets a wind test", observed(29.0f, 9, 4, 5), 'T'},
  };
  for (const Case& c : cases) EXPECT_EQ(letter(c.o), c.want) << c.what;
}

TEST(ForecastChoice, CloudRulesForEveryCloudType) {
  const char plain[] = "PQRSTUUWW";
  const char warmAndMuggy[] = "PQRSTDUVV";
  for (int cloud = 1; cloud <= 9; ++cloud) {
    EXPECT_EQ(letter(observed(30.0f, 9, 2, float(cloud))), plain[cloud - 1]) << cloud;
    EXPECT_EQ(letter(observed(30.0f, 9, 2, float(cloud), 80, 90)), warmAndMuggy[cloud - 1])
        << cloud;
  }
}

TEST(ForecastChoice, StratusEndsWithShowersOnlyAbove35Degrees) {
  EXPECT_EQ(chooseForecast(observed(30.0f, 9, 2, 3, 35)), (Forecast{Output::R, "SNOW FLURRIES"}));
  EXPECT_EQ(chooseForecast(observed(30.0f, 9, 2, 3, 35.5f)), (Forecast{Output::R, "SHOWERS"}));
  EXPECT_EQ(chooseForecast(observed(30.0f, 9, 2, 3, -130)), (Forecast{Output::R, "SNOW FLURRIES"}));
}

std::vector<std::string> printed(const Observations& o) {
  ScriptedDevice device;
  Console console(device, DisplayMode::colour);
  printForecast(console, o);
  const auto rows = testing::textPicture(console.screen());
  std::vector<std::string> used(rows.begin(), rows.begin() + console.screen().cursorRow() - 1);
  return used;
}

TEST(PrintForecast, NoticesGoOnWithTheirFairWeatherText) {
  using Rows = std::vector<std::string>;
  EXPECT_EQ(printed(observed(29.8f, 7, 1)),
            (Rows{"", "[ SMALL CHANCE OF THUNDERSTORMS TODAY ]", "", "",
                  "FORECAST: FAIR WEATHER CAN BE EXPECTED FOR THE NEXT 24 TO 36 HOURS"}));
  EXPECT_EQ(printed(observed(30.0f, 7, 1, 1, 76, 71)),
            (Rows{"", "[ SLIGHT CHANCE OF THUNDERSTORMS TODAY ]", "", "",
                  "FORECAST: Continued FAIR weather for the next 24 hours. Temperatures will",
                  "remain nearly constant."}));
  EXPECT_EQ(printed(observed(30.0f, 9, 1, 8, 80, 80)),
            (Rows{"", "[ POSSIBILITY OF THUNDERSTROMS TODAY ]", "",
                  "FORECAST: FAIR weather today with light to moderate winds."}));
  EXPECT_EQ(printed(observed(30.0f, 9, 1, 3, 20)),
            (Rows{"", "FORECAST: 10-20% Chance of SNOW FLURRIES"}));
  const Rows q = printed(observed(30.0f, 9, 1, 2));
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[2], "CHANCE OF PRECIPITATION WILL INCREASE WITH THE ACCUMULATION OF MORE");
}

TEST(PrintForecast, EveryOutputIsListedUnderItsOwnLetter) {
  for (char c = 'A'; c <= 'W'; ++c) {
    const OutputText& text = outputText(static_cast<Output>(c));
    EXPECT_EQ(static_cast<char>(text.output), c);
    EXPECT_GE(text.rowCount, 2);
    EXPECT_EQ(text.rows[0], "");
  }
}

}  // namespace
}  // namespace weather::skyjudge
