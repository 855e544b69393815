// The chart viewer shared by coldchart and hotchart. Everything by which the two programs
// differ is in their ChartProfile, as data; the viewer's flow is the same for both.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "shell/console.h"

namespace weather::charts {

// After chart row J has been printed: if J > afterRow, set `colour` (colour mode only).
struct ColourSwitch {
  int afterRow;
  int colour;
};

struct ChartProfile {
  std::span<const std::string_view> rows;  // kept character for character, blanks included
  std::string_view titleLine;              // the third line of the title banner
  // The colours set just before the device question and just after it.
  std::optional<int> deviceColourBefore;
  std::optional<int> deviceColourAfter;
  // The chart's colour bands on the screen.
  std::optional<int> colourBeforeRows;
  std::span<const ColourSwitch> colourSwitches;
  std::optional<int> colourAfterRows;
  std::string_view printerCreditRow;            // sent to the printer after row 3
  std::span<const std::string_view> noteLines;  // paper only; "" is an empty line
  // What comes before the again question: a colour, or (without one) an empty line.
  std::optional<int> againLeadInColour;
  std::string_view againQuestion;
  std::optional<int> againFollowUpColour;
  std::string_view farewellLine;
};

// The table the rows are loaded into once a run.
inline constexpr std::size_t kMaxChartRows = 50;
using ChartRows = std::array<std::string_view, kMaxChartRows>;

enum class OutputDevice { screen, printer };

ChartRows loadChartRows(const ChartProfile& profile);
void showTitleScreen(Console& console, const ChartProfile& profile);
OutputDevice askOutputDevice(Console& console, const ChartProfile& profile);
void showChartOnScreen(Console& console, const ChartProfile& profile, const ChartRows& rows);
void printChart(Console& console, const ChartProfile& profile, const ChartRows& rows);
void printNotes(Console& console, const ChartProfile& profile);
// True for another pass: "Y" or "y"; any other key means no.
bool askAgain(Console& console, const ChartProfile& profile);

// The viewer's whole run after the display mode is settled; ends by handing over to the menu.
[[noreturn]] void runChartViewer(Console& console, const ChartProfile& profile);

}  // namespace weather::charts
