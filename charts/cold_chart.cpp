// coldchart: the wind-chill chart and the cold-index notes, as the viewer's profile.
#include "charts/profiles.h"

#include "shell/display_question.h"
#include "shell/palette.h"

namespace weather::charts {

namespace {

// Rows keep their trailing blanks: they belong to the chart as printed.
constexpr std::string_view kRows[] = {
    "****************************************************************************** ",
    "***************************  QRVN-88-TV   PRESENTS *************************** ",
    "**************************  TOBY VRANS' CHILL CHART ************************** ",
    "****************************************************************************** ",
    "  This is a measure of the contribution wind makes with cold temperatures to ",
    "  create much colder conditions to the human skin. It evaporates moisture",
    "  faster and removes the heated layer of air near the body. ",
    "========================= AIR TEMPERATURE ===================================  ",
    "          -40    -30   -20    -10      0     10      20     30     40     50   ",
    "              Wind-Chill  Temperatures in degrees fahrenheit                  ",
    "-----------------------------------------------------------------------------  ",
    "W  CALM   -40    -30   -20    -10      0     10      20     30     40     50   ",
    "I    5    -47    -36   -26    -15     -5      6      16     27     37     48   ",
    "N   10    -71    -58   -46    -34    -21     -9       3     16     28     40   ",
    "D   15    -86    -72   -59    -45    -32    -18      -5      9     22     36   ",
    "    20    -96    -82   -68    -53    -39    -25     -11      4     18     32   ",
    "S   25   -104    -89   -74    -59    -44    -30     -15      0     15     30   ",
    "P   30   -110    -94   -79    -64    -48    -33     -18     -3     13     28   ",
    "E   35   -114    -98   -83    -67    -51    -36     -20     -4     11     27   ",
    "E   40   -117   -101   -85    -69    -53    -38     -22     -6     10     26   ",
    "D   45   -120   -114   -87    -71    -55    -40     -24     -8      9     25   ",
    "    50   You don't even want to think about it ......................          ",
    "----------------------- (SOURCE: National Weather Service) ------------------- ",
};

constexpr std::string_view kNotes[] = {
    "--- COLD INDEX 30 TO 0 Degrees: Cold with a chance of frostbite",
    "    possible with prolonged exposure and no physical activity.",
    "",
    "--- COLD INDEX 0 to -20 Degrees: Very Cold with frostbite likely",
    "    with prolonged exposure. Frozen fingers & toes possible with no",
    "    physical activity.",
    "",
    "--- COLD INDEX -20 to -60 Degrees: Extremely Cold. Exposed flesh",
    "    freezes. Venture outside must be very, very limited.",
    "",
    "--- COLD INDEX -60 and Below. W A R N I N G ! !  Only a few minutes",
    "    exposure can freeze any exposed skin. VERY HAZARDOUS COLD !!",
};

constexpr ColourSwitch kSwitches[] = {{3, palette::lightBlue}, {7, palette::lightCyan}};

constexpr std::string_view kPrinterCredit =
    "********************* WIND CHILL ON PAPER, FROM THE WEATHER SUITE ************";
static_assert(kPrinterCredit.size() == 78);

}  // namespace

const ChartProfile kColdChart{
    .rows = kRows,
    .titleLine = "********************** The Winter Weather Wind Chill Chart *******************",
    .deviceColourBefore = std::nullopt,
    .deviceColourAfter = std::nullopt,
    .colourBeforeRows = palette::lightGreen,
    .colourSwitches = kSwitches,
    .colourAfterRows = std::nullopt,
    .printerCreditRow = kPrinterCredit,
    .noteLines = kNotes,
    .againLeadInColour = palette::lightRed,
    .againQuestion = "        DO YOU WANT TO DO IT AGAIN (Y/N) [DEFAULT IS NO]  ",
    .againFollowUpColour = palette::yellow,
    .farewellLine = " TOBY AND THE CHANNEL 88 TEAM IN QUENTLEBAY HOPE YOU STAY WARM THIS WINTER.",
};

void runColdchart(Console& console) {
  askDisplayMode(console);
  runChartViewer(console, kColdChart);
}

}  // namespace weather::charts
