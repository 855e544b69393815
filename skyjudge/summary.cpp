// The summary and the repeat question stand below the forecast on the same screen.
#include "skyjudge/summary.h"

#include "shell/numbers.h"
#include "shell/program_flow.h"

namespace weather::skyjudge {

void printSummary(Console& console, const Observations& o) {
  console.printLine();
  console.printLine();
  console.printText(formatNumber(o.month));
  console.printText("/");
  console.printText(formatNumber(o.day));
  console.printText("/");
  console.printText(formatNumber(o.year));
  console.printLine();
  console.printLine();
  console.printLine("Temperature is: " + formatNumber(o.temperature) + " degrees F");
  console.printLine();
  console.printLine();
  console.printLine("Hunidity is: " + formatNumber(o.humidity) + "%");
  console.printLine();
  console.printLine();
  console.printLine("Barometric Presure is: " + formatNumber(o.pressure) + " inches of Mercury.");
  pause(console, 3500);
}

bool askAnotherForecast(Console& console) {
  for (int i = 0; i < 5; ++i) console.printLine();
  // The second banner does not fit beside the first and goes on in the next row.
  console.printText(
      "------------------[ PRESS <RETURN> TO MAKE ANOTHER FORECAST ]-----------------");
  console.printText("------------------[ OR ENTER A 'Q' TO Quit the Program now. ]--------------");
  const std::string answer = console.enterText("", true);
  return answer != "Q" && answer != "q";
}

void leaveForecaster(Console& console) {
  handOffToMenu(console, "           .........LOADING MAIN MENU, PLEASE WAIT !",
                LeadIn::twoEmptyLines());
}

}  // namespace weather::skyjudge
