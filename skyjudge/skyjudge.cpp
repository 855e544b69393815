// The flow of skyjudge. The outer frame of the title screen is drawn after everything inside
// it, and the prompt below it last.
#include "skyjudge/skyjudge.h"

#include <string>

#include "shell/display_question.h"
#include "shell/palette.h"
#include "shell/program_flow.h"
#include "skyjudge/entry.h"
#include "skyjudge/forecast.h"
#include "skyjudge/summary.h"

namespace weather::skyjudge {

namespace {

constexpr char kTopLeft = static_cast<char>(201);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kVertical = static_cast<char>(186);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);

std::string frameRow(char left, char fill, int inner, char right) {
  return left + std::string(static_cast<std::size_t>(inner), fill) + right;
}

void printAt(Console& console, int row, int column, std::string_view text) {
  console.moveCursor(row, column);
  console.printLine(text);
}

}  // namespace

void drawTitleScreen(Console& console) {
  applyColour(console, palette::yellow);
  console.clearScreen();
  printAt(console, 5, 19, "SKY");
  console.moveCursor(7, 8, false);
  console.printLine("THE WEATHER SUITE FORECASTER");
  applyColour(console, palette::lightBlue);
  printAt(console, 8, 8, std::string(26, kHorizontal));

  applyColour(console, palette::lightGreen);
  console.moveCursor(10, 9, false);
  console.printLine(frameRow(kTopLeft, kHorizontal, 21, kTopRight));
  printAt(console, 11, 9, kVertical + std::string(" WEATHER  ORVANT PGM ") + kVertical);
  printAt(console, 12, 9, frameRow(kVertical, ' ', 21, kVertical));
  printAt(console, 13, 9, kVertical + std::string("    Version 8.707    ") + kVertical);
  printAt(console, 14, 9, frameRow(kBottomLeft, kHorizontal, 21, kBottomRight));
  printAt(console, 17, 10, "FROM SIX OBSERVATIONS");
  applyColour(console, palette::yellow);
  printAt(console, 19, 7, "FOR YOUR OWN SKIES.");

  applyColour(console, palette::lightRed);
  printAt(console, 2, 2, frameRow(kTopLeft, kHorizontal, 35, kTopRight));
  for (int row = 3; row <= 21; ++row) {
    printAt(console, row, 2, std::string(1, kVertical));
    printAt(console, row, 38, std::string(1, kVertical));
  }
  printAt(console, 21, 2, frameRow(kBottomLeft, kHorizontal, 35, kBottomRight));

  applyColour(console, palette::lightBlue);
  printAt(console, 23, 7, "Press space bar to continue");
}

void runForecaster(Console& console) {
  askDisplayMode(console);
  console.hideKeyLabels();
  console.setTextMode();
  console.setWidth(40);
  drawTitleScreen(console);
  waitForKey(console);  // any key continues

  console.hideKeyLabels();
  console.setWidth(80);
  applyColour(console, palette::yellow);
  console.clearScreen();

  Observations observations;
  askDate(console, observations);
  for (;;) {
    askObservations(console, observations);
    printForecast(console, observations);
    printSummary(console, observations);
    if (!askAnotherForecast(console)) leaveForecaster(console);
    console.clearScreen();
  }
}

}  // namespace weather::skyjudge
