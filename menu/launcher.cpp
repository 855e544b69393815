// The launcher: one program at a time, each started fresh with the display mode the console
// carries. A program ends by startProgram, whose switch unwinds the program's stack here.
#include "charts/profiles.h"
#include "galeplot/galeplot.h"
#include "menu/programs.h"
#include "quickcast/quickcast.h"
#include "shell/program_flow.h"
#include "skyjudge/skyjudge.h"

namespace weather::menu {

const std::array<Program, kProgramCount> kPrograms{{
    {.name = "skyjudge",
     .description = "Forecast from six observations",
     .run = skyjudge::runForecaster},
    {.name = "coldchart",
     .description = "Wind-chill chart, on screen or on paper",
     .run = charts::runColdchart},
    {.name = "hotchart",
     .description = "Heat-index chart, on screen or on paper",
     .run = charts::runHotchart},
    {.name = "galeplot", .description = "Hurricane tracker on a map", .run = galeplot::runGaleplot},
    {.name = "quickcast", .description = "Yes/no forecaster", .run = quickcast::runQuickcast},
}};

const Program* findProgram(std::string_view name) {
  for (const Program& program : kPrograms) {
    if (program.name == name) return &program;
  }
  return nullptr;
}

void runSuite(Console& console, std::string_view first) {
  std::string next(first);
  for (;;) {
    const Program* program = findProgram(next);
    try {
      if (program != nullptr) {
        program->run(console);
      } else {
        // The menu, and any name that is not a program of the suite: the user chooses again.
        runMenu(console);
        return;
      }
      next = std::string(kMenuName);  // a program that simply ends goes back to the menu
    } catch (const ProgramSwitch& programSwitch) {
      next = programSwitch.name;
    }
  }
}

}  // namespace weather::menu
