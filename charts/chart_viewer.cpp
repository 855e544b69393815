// The chart viewer: title screen, screen-or-printer question, the chart on the screen in
// colour bands or on paper with its notes, and the again question, until the user declines.
// No step pauses; every wait is a wait for a key.
#include "charts/chart_viewer.h"

#include <string>

#include "shell/display_question.h"
#include "shell/palette.h"
#include "shell/program_flow.h"

namespace weather::charts {

namespace {

constexpr std::string_view kTitleCredit =
    "**************** THE WEATHER SUITE: CHARTS ON THE SCREEN OR ON PAPER *********";
static_assert(kTitleCredit.size() == 78);
constexpr std::string_view kDeviceQuestion = " DO YOU WANT IT ON THE SCREEN OR PRINTER (S/P) ";

void applyIfAny(Console& console, std::optional<int> colour) {
  if (colour) applyColour(console, *colour);
}

}  // namespace

ChartRows loadChartRows(const ChartProfile& profile) {
  ChartRows rows{};
  for (std::size_t j = 0; j < profile.rows.size() && j < kMaxChartRows; ++j) {
    rows[j] = profile.rows[j];
  }
  return rows;
}

void showTitleScreen(Console& console, const ChartProfile& profile) {
  console.clearScreen();
  console.hideKeyLabels();
  console.setWidth(80);
  applyColour(console, palette::yellow);
  console.moveCursor(4, 1);
  const std::string stars(78, '*');
  console.printLine(stars);
  console.printLine(
      "*********************** CHANNEL 88 AND TOBY VRANS PRESENT ********************");
  console.printLine(profile.titleLine);
  console.printLine(kTitleCredit);
  console.printLine(stars);
  for (int i = 0; i < 3; ++i) console.printLine();
}

// Asked until the answer is s, S, p or P; every answer is echoed after the question.
OutputDevice askOutputDevice(Console& console, const ChartProfile& profile) {
  for (;;) {
    console.printLine();
    applyIfAny(console, profile.deviceColourBefore);
    console.printText(kDeviceQuestion);
    applyIfAny(console, profile.deviceColourAfter);
    const Key answer = waitForKey(console);
    console.printLine(answer);
    console.printLine();
    console.printLine();
    if (answer == "s" || answer == "S") return OutputDevice::screen;
    if (answer == "p" || answer == "P") return OutputDevice::printer;
  }
}

void showChartOnScreen(Console& console, const ChartProfile& profile, const ChartRows& rows) {
  console.clearScreen();
  applyIfAny(console, profile.colourBeforeRows);
  for (std::size_t j = 1; j <= profile.rows.size(); ++j) {
    console.printLine(rows[j - 1]);
    for (const ColourSwitch& colourSwitch : profile.colourSwitches) {
      if (static_cast<int>(j) > colourSwitch.afterRow) applyColour(console, colourSwitch.colour);
    }
  }
  applyIfAny(console, profile.colourAfterRows);
}

// The screen stays as it is while the chart goes to paper.
void printChart(Console& console, const ChartProfile& profile, const ChartRows& rows) {
  for (int i = 0; i < 5; ++i) console.printerLine();
  for (std::size_t j = 1; j <= profile.rows.size(); ++j) {
    console.printerLine(rows[j - 1]);
    if (j == 3) console.printerLine(profile.printerCreditRow);
    if (j > 7) console.printerLine();
  }
  printNotes(console, profile);
  for (int i = 0; i < 10; ++i) console.printerLine();
}

void printNotes(Console& console, const ChartProfile& profile) {
  for (std::string_view line : profile.noteLines) console.printerLine(line);
}

bool askAgain(Console& console, const ChartProfile& profile) {
  if (profile.againLeadInColour) {
    applyColour(console, *profile.againLeadInColour);
  } else {
    console.printLine();
  }
  console.printText(profile.againQuestion);
  applyIfAny(console, profile.againFollowUpColour);
  const Key answer = waitForKey(console);  // not echoed
  return answer == "Y" || answer == "y";
}

void runChartViewer(Console& console, const ChartProfile& profile) {
  const ChartRows rows = loadChartRows(profile);
  do {
    showTitleScreen(console, profile);
    if (askOutputDevice(console, profile) == OutputDevice::screen) {
      showChartOnScreen(console, profile, rows);
    } else {
      printChart(console, profile, rows);
    }
  } while (askAgain(console, profile));
  console.printLine();
  console.printLine(profile.farewellLine);
  handOffToMenu(console, "          .......LOADING MAIN MENU, PLEASE WAIT !",
                LeadIn::twoEmptyLines());
}

}  // namespace weather::charts
