// The entry screens of skyjudge. A refusal prints its message where the user's eye is: after a
// non-number the range is shown on a row of its own, after a wrong value the word stands on
// the entry's row and the next "? " follows it.
#include "skyjudge/entry.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/display_question.h"
#include "shell/numbers.h"
#include "shell/palette.h"

namespace weather::skyjudge {

namespace {

// An entry is no number when its value is 0 and it does not begin with "0" (an empty entry
// included): "0abc" is the number 0, "-0" and "abc" are none.
bool isNoNumber(const std::string& text, float value) {
  return value == 0.0f && (text.empty() || text[0] != '0');
}

// "TOO LOW" or "TOO HIGH" for a value outside its range, else null.
const char* rangeRefusal(float value, float low, float high) {
  if (value < low) return "TOO LOW";
  if (value > high) return "TOO HIGH";
  return nullptr;
}

void printLines(Console& console, std::initializer_list<std::string_view> rows) {
  for (std::string_view row : rows) console.printLine(row);
}

}  // namespace

float askWholeNumber(Console& console, float low, float high) {
  for (;;) {
    const std::string text = console.enterText("", true);
    const float value = leadingNumber(text);
    if (isNoNumber(text, value)) {
      console.printLine();
      console.printLine("Enter an interger between " + formatNumber(low) + " and " +
                        formatNumber(high) + "...please try again.");
    } else if (value != std::trunc(value)) {
      console.printText("PLEASE ENTER AN INTERGER");
    } else if (const char* refusal = rangeRefusal(value, low, high)) {
      console.printText(refusal);
    } else {
      return value;
    }
  }
}

float askNumber(Console& console, float low, float high) {
  for (;;) {
    const std::string text = console.enterText("", true);
    const float value = leadingNumber(text);
    if (isNoNumber(text, value)) {
      // The cursor already stands at the start of a fresh row: the row ended below is empty.
    } else if (const char* refusal = rangeRefusal(value, low, high)) {
      console.printText(refusal);
    } else {
      return value;
    }
    console.printLine();
    console.printText("Enter a number between " + formatNumber(low) + " and " + formatNumber(high) +
                      " , try again.");
  }
}

void askDate(Console& console, Observations& o) {
  printLines(console, {"", ""});
  console.printText("Enter month (use number from 1-12)");
  o.month = askWholeNumber(console, 1, 12);
  console.printLine();
  console.printText("Enter Day (use number from 1-31)");
  o.day = askWholeNumber(console, 1, 31);
  console.printLine();
  console.printText("Enter Year (as in 1987)");
  o.year = askWholeNumber(console, 0, 2100);
  console.clearScreen();
}

namespace {

void askWindDirection(Console& console, Observations& o) {
  printLines(console,
             {"", "Please input numbers when prompted by a ?", "",
              "From the menu enter the number corresponding to the wind direction.", "", "",
              "N=North, S=South, E=East, W=West", "",
              "(Note: The directions are where the wind comes from, not where it is going.", "",
              "So, NE  means a wind blowing out of the NorthEast.)", "", ""});
  applyColour(console, palette::lightCyan);
  printLines(console,
             {"-------------------------------- Wind Direction Menu --------------------------", "",
              "1=N     2=NE     3=E     4=SE     5=S     6=SW     7=W     8=NW     9=No Wind"});
  applyColour(console, palette::lightGreen);
  console.printLine();
  console.printText("NOW ENTER A NUMBER FROM 1 TO 9");
  o.windDirection = askWholeNumber(console, 1, 9);
  console.clearScreen();
}

void askPressure(Console& console, Observations& o) {
  printLines(console, {"", ""});
  applyColour(console, palette::yellow);
  console.printText("Enter Barometric pressure in inches of Hg (ex. 29.95) ");
  o.pressure = askNumber(console, 26, 33);
  console.clearScreen();
}

void askBarometerTrend(Console& console, Observations& o) {
  printLines(console,
             {"", "", "Please enter the number that describes current barometric activity.", "",
              "Barometer is:", "", "",
              "  1=Steady  2=Rising Fast  3=Slowly Rising  4=Falling Fast  5=Slowly Falling", ""});
  o.barometerTrend = askWholeNumber(console, 1, 5);
  console.clearScreen();
}

void askCloudType(Console& console, Observations& o) {
  printLines(console,
             {"",
              "",
              "Please enter the number for the main cloud type for your  location.",
              "",
              "1=CIRRUS...clouds are wispy and white--16,500 to 45,000 feet.",
              "",
              "2=CUMULONIMBUS...cumulus with extreme height and mass...towering and thick.",
              "",
              "3=STRATUS...gray, featureless sheets, sometimes layered, sun may shine through.",
              "",
              "4=NIMBOSTRATUS...gray and very thick, 15,000 feet but base may be very low.",
              "",
              "5=ALTOSTRATUS...smooth, uniform, gray sheet of cloud cover of ice/fuzzy sun.",
              "",
              "6=ALTOCUMULUS...small, semitransparent, cumulus-type cloudlets in layers.",
              "",
              "7=CIRROSTRATUS...thin, white clouds in sheets...high above 25,000 feet.",
              "",
              "8=CUMULUS...puffy white, cottonlike with clearly defined outline and lower.",
              "",
              "9=NO CLOUDS IN SKY.....JUST BLUE SKY!",
              "",
              ""});
  o.cloudType = askWholeNumber(console, 1, 9);
  console.clearScreen();
}

void askHumidity(Console& console, Observations& o) {
  printLines(console, {"", ""});
  console.printText("Input Humidity (ex. 50 for 50% humidity)");
  o.humidity = askNumber(console, 0, 100);
  console.clearScreen();
}

void askTemperature(Console& console, Observations& o) {
  printLines(console, {"", ""});
  console.printText("Input Temperature in Faharenheit (ex. 63 = 63 deg. F)");
  o.temperature = askNumber(console, -130, 130);
  console.clearScreen();
}

}  // namespace

void askObservations(Console& console, Observations& o) {
  askWindDirection(console, o);
  askPressure(console, o);
  askBarometerTrend(console, o);
  askCloudType(console, o);
  askHumidity(console, o);
  askTemperature(console, o);
}

}  // namespace weather::skyjudge
