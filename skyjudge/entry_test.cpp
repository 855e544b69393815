// The entry routines against their refusals: the exact rows each refusal leaves on the screen
// and where the next "? " stands, and the value that is finally taken.
#include "skyjudge/entry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/scripted_device.h"
#include "tests/support/golden.h"

namespace weather::skyjudge {
namespace {

struct Case {
  const char* what;
  bool whole;  // askWholeNumber, else askNumber
  float low, high;
  std::string prompt;
  std::vector<std::string> entries;  // each ended with Enter
  std::vector<std::string> rows;     // the screen afterwards
  float value;
};

const std::string kMonth = "Enter month (use number from 1-12)";
const std::string kMonthRange = "Enter an interger between  1  and  12 ...please try again.";
const std::string kHumidity = "Input Humidity (ex. 50 for 50% humidity)";
const std::string kPressure = "Enter Barometric pressure in inches of Hg (ex. 29.95) ";
const std::string kTemperature = "Input Temperature in Faharenheit (ex. 63 = 63 deg. F)";

const Case kCases[] = {
    {"empty month", true, 1, 12, kMonth, {"", "5"}, {kMonth + "?", "", kMonthRange, "? 5"}, 5},
    {"letters", true, 1, 12, kMonth, {"abc", "5"}, {kMonth + "? abc", "", kMonthRange, "? 5"}, 5},
    {"zero is a number, too low",
     true,
     1,
     12,
     kMonth,
     {"0", "5"},
     {kMonth + "? 0", "TOO LOW? 5"},
     5},
    {"too high", true, 1, 12, kMonth, {"13", "12"}, {kMonth + "? 13", "TOO HIGH? 12"}, 12},
    {"fractions before the range",
     true,
     1,
     12,
     kMonth,
     {"6.5", "0.5", "12.0"},
     {kMonth + "? 6.5", "PLEASE ENTER AN INTERGER? 0.5", "PLEASE ENTER AN INTERGER? 12.0"},
     12},
    {"leading number", true, 1, 12, kMonth, {"7x"}, {kMonth + "? 7x"}, 7},
    {"minus zero is no number",
     true,
     1,
     12,
     kMonth,
     {"-0", "1"},
     {kMonth + "? -0", "", kMonthRange, "? 1"},
     1},
    {"an exponent is not read", true, 1, 12, kMonth, {"1e999"}, {kMonth + "? 1e999"}, 1},
    {"far above the range",
     true,
     1,
     12,
     kMonth,
     {"99999999999999999999", "2"},
     {kMonth + "? 99999999999999999999", "TOO HIGH? 2"},
     2},
    {"year as typed", true, 0, 2100, "Y", {"2101", "87"}, {"Y? 2101", "TOO HIGH? 87"}, 87},
    {"0abc is the number 0", false, 0, 100, kHumidity, {"0abc"}, {kHumidity + "? 0abc"}, 0},
    {"above the humidity range",
     false,
     0,
     100,
     kHumidity,
     {"100.5", "100"},
     {kHumidity + "? 100.5", "TOO HIGH", "Enter a number between  0  and  100  , try again.? 100"},
     100},
    {"no humidity",
     false,
     0,
     100,
     kHumidity,
     {"", "50"},
     {kHumidity + "?", "", "Enter a number between  0  and  100  , try again.? 50"},
     50},
    {"below the pressure range",
     false,
     26,
     33,
     kPressure,
     {"25.9", "29.95"},
     {kPressure + "? 25.9", "TOO LOW", "Enter a number between  26  and  33  , try again.? 29.95"},
     29.95f},
    {"temperature edges",
     false,
     -130,
     130,
     kTemperature,
     {"-130.5", "-0", "-130"},
     {kTemperature + "? -130.5", "TOO LOW",
      "Enter a number between -130  and  130  , try again.? -0", "",
      "Enter a number between -130  and  130  , try again.? -130"},
     -130},
};

TEST(Entry, RefusalsAndWhereTheNextQuestionMarkStands) {
  for (const Case& c : kCases) {
    ScriptedDevice device;
    for (const std::string& entry : c.entries) device.type(entry + "\r");
    Console console(device, DisplayMode::colour);
    console.printText(c.prompt);
    const float value =
        c.whole ? askWholeNumber(console, c.low, c.high) : askNumber(console, c.low, c.high);
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_TRUE(testing::screenMatches(console.screen(), c.rows)) << c.what;
    EXPECT_EQ(device.keysLeft(), 0u) << c.what;
  }
}

TEST(Entry, AnEnteredThresholdIsTheThresholdItself) {
  ScriptedDevice device;
  device.type("29.7\r");
  Console console(device, DisplayMode::colour);
  EXPECT_EQ(askNumber(console, 26, 33), 29.7f);
}

TEST(Entry, ALineLongerThanTheEntryHoldsIsCutAndRefused) {
  ScriptedDevice device;
  device.type(std::string(300, 'a') + "\r5\r");
  Console console(device, DisplayMode::colour);
  console.printText(kMonth);
  EXPECT_EQ(askWholeNumber(console, 1, 12), 5);
  // 34 + 2 + 255 characters fill three rows and 51 columns of a fourth.
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.rowText(4).substr(0, 52), std::string(51, 'a') + " ");
  EXPECT_EQ(screen.rowText(6).substr(0, 58), kMonthRange);
  EXPECT_EQ(screen.rowText(7).substr(0, 4), "? 5 ");
}

TEST(Entry, TheDateAndTheSixObservations) {
  ScriptedDevice device;
  device.type("7\r4\r1987\r7\r30.1\r1\r8\r50\r60\r");
  Console console(device, DisplayMode::colour);
  Observations o;
  askDate(console, o);
  askObservations(console, o);
  EXPECT_EQ(o.month, 7);
  EXPECT_EQ(o.day, 4);
  EXPECT_EQ(o.year, 1987);
  EXPECT_EQ(o.windDirection, 7);
  EXPECT_EQ(o.pressure, 30.1f);
  EXPECT_EQ(o.barometerTrend, 1);
  EXPECT_EQ(o.cloudType, 8);
  EXPECT_EQ(o.humidity, 50);
  EXPECT_EQ(o.temperature, 60);
  EXPECT_TRUE(testing::screenMatches(console.screen(), {}));

  // The cloud menu leaves its "? " at the start of row 24.
  const auto clouds = std::find_if(device.frames().rbegin(), device.frames().rend(), [](auto& f) {
    return f.screen.rowText(3).starts_with("Please enter the number for the main cloud type");
  });
  ASSERT_NE(clouds, device.frames().rend());
  EXPECT_EQ(clouds->screen.rowText(24).substr(0, 4), "? 8 ");
}

}  // namespace
}  // namespace weather::skyjudge
