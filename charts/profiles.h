// The two chart programs: each is the chart viewer run with its own profile.
#pragma once

#include "charts/chart_viewer.h"
#include "shell/console.h"

namespace weather::charts {

extern const ChartProfile kColdChart;  // the wind-chill chart
extern const ChartProfile kHeatChart;  // the heat-index chart

[[noreturn]] void runColdchart(Console& console);
[[noreturn]] void runHotchart(Console& console);

}  // namespace weather::charts
