// hotchart: the heat-index chart and the heat-index notes, as the viewer's profile.
#include "charts/profiles.h"

#include "shell/display_question.h"
#include "shell/palette.h"

namespace weather::charts {

namespace {

constexpr std::string_view kRows[] = {
    "******************************************************************************",
    "******************************  QRVN-88-TV  PRESENTS *************************",
    "*****************************  TOBY VRANS' HEAT INDEX  ***********************",
    "******************************************************************************",
    "  This is a measure of the contribution high humidity makes with abnormally",
    "  high temperatures in reducing the body's ability to cool itself.",
    "================================= AIR TEMPERATURE ============================",
    "           70     75    80     85     90     95     100    105    110    115",
    "                  Apparent Temperatures in degrees fahrenheit",
    "-----------------------------------------------------------------------------",
    "     0%    64     69    73     78     83     87      91     95     99    103",
    "H   10%    65     70    75     80     85     90      95    100    105    111",
    "U   20%    66     72    77     82     87     93      99    105    112    120",
    "M   30%    67     73    78     84     90     96     104    113    123    135",
    "I   40%    68     74    79     86     93    101     110    123    137    151",
    "D   50%    69     75    81     88     96    107     120    135    150",
    "I   60%    70     76    82     90    100    114     132    149",
    "T   70%    70     77    85     93    106    124     144",
    "Y   80%    71     78    86     97    113    136     157",
    "    90%    71     79    88    102    122    150     170",
    "%  100%    72     80    91    108    133    166",
    "----------------------- (SOURCE: National Weather Service) -------------------",
};

constexpr std::string_view kNotes[] = {
    "--- HEAT INDEX 90-104  Sunstroke, heat cramps and heat exhaustion",
    "    are possible with prolonged exposure and physical activity.",
    "",
    "--- HEAT INDEX 105-129 Sunstroke, heat cramps, or heat exhaustion",
    "    is likely. Heatstroke possible with prolonged exposure and",
    "    physical activity.",
    "",
    "--- HEAT INDEX 130 OR HIGHER:  Heatstroke or sunstroke imminent.",
};

constexpr ColourSwitch kSwitches[] = {
    {3, palette::lightMagenta}, {5, palette::yellow}, {8, palette::lightRed}};

constexpr std::string_view kPrinterCredit =
    "******************** HEAT INDEX ON PAPER, FROM THE WEATHER SUITE *************";
static_assert(kPrinterCredit.size() == 78);

}  // namespace

const ChartProfile kHeatChart{
    .rows = kRows,
    .titleLine = "********************** The Summer Weather Heat Index Chart *******************",
    .deviceColourBefore = palette::lightCyan,
    .deviceColourAfter = palette::yellow,
    .colourBeforeRows = std::nullopt,
    .colourSwitches = kSwitches,
    .colourAfterRows = palette::lightGreen,
    .printerCreditRow = kPrinterCredit,
    .noteLines = kNotes,
    .againLeadInColour = std::nullopt,
    .againQuestion = " DO YOU WANT TO DO IT AGAIN (Y/N) [DEFAULT IS NO]  ",
    .againFollowUpColour = std::nullopt,
    .farewellLine = " TOBY AND THE CHANNEL 88 TEAM IN QUENTLEBAY HOPE YOU STAY COOL THIS SUMMER.",
};

void runHotchart(Console& console) {
  askDisplayMode(console);
  runChartViewer(console, kHeatChart);
}

}  // namespace weather::charts
