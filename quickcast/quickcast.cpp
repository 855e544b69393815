// quickcast runs once from top to bottom on a 40-column screen. Keys typed ahead answer the
// waits in order, so a user who knows the questions can answer them during a pause.
#include "quickcast/quickcast.h"

#include <string>

#include "shell/display_question.h"
#include "shell/palette.h"
#include "shell/program_flow.h"

namespace weather::quickcast {

namespace {
constexpr std::string_view kTitle = "     PEBBLEWICK WEATHER FORECASTER";
constexpr std::string_view kCredit = "  SIX QUESTIONS, ONE OUTLOOK FOR TODAY";

// Any key continues; it is neither shown nor used.
void showContinuePrompt(Console& console) {
  console.printLine();
  applyColour(console, palette::lightRed);
  console.printLine("       <Press ENTER to Continue>");
  applyColour(console, palette::yellow);
  waitForKey(console);
}

std::array<std::string_view, kQuestions.size()> askQuestions(Console& console) {
  std::array<std::string_view, kQuestions.size()> phrases;
  for (std::size_t i = 0; i < kQuestions.size(); ++i) {
    console.printLine(kQuestions[i].text);
    const Key answerKey = waitForKey(console);
    phrases[i] = phraseFor(kQuestions[i], answerKey);
  }
  return phrases;
}

void showOutlook(Console& console, const std::array<std::string_view, kQuestions.size()>& p) {
  console.printLine("THE OUTLOOK FOR THE REST OF THE DAY IS");
  console.printLine(std::string(p[0]) + " " + std::string(p[1]) + ", " + std::string(p[2]) + " " +
                    std::string(p[3]) + ", ");
  console.printLine(std::string(p[4]) + "; ");
  console.printLine(std::string(p[5]) + ".");
}

void showReport(Console& console) {
  console.printLine();
  console.printLine("   THE BAROMETRIC PRESSURE IS 41.8");
  console.printLine("KILOPASCALS AND RISING. THE TEMPERATURE");
  console.printLine("HERE IS 21 DEGREES CELSIUS, OR");
  console.printLine("74 DEGREES FAHRENHEIT. ");
  console.printLine();
  console.printLine();
  console.printLine("MAY THE FORCE BE WITH YOU !");
}

}  // namespace

void runQuickcast(Console& console) {
  askDisplayMode(console);
  console.setWidth(40);
  applyColour(console, palette::lightGreen);
  console.clearScreen();

  const std::string stars(38, '*');
  console.printLine();
  console.printLine(stars);
  console.printLine(kTitle);
  console.printLine(kCredit);
  console.printLine(stars);
  pause(console, 999);
  showContinuePrompt(console);

  applyColour(console, palette::lightCyan);
  console.printLine();
  console.printLine("PLEASE ANSWER THE FOLLOWING QUESTIONS:");
  console.printLine();
  pause(console, 999);
  applyColour(console, palette::yellow);
  const auto phrases = askQuestions(console);

  console.clearScreen();
  console.printLine();
  applyColour(console, palette::lightGreen);
  console.printLine(" ** PEBBLEWICK WEATHER FORECASTER **");
  console.printLine(std::string(39, '-'));
  applyColour(console, palette::yellow);
  pause(console, 999);
  showOutlook(console, phrases);
  pause(console, 2000);
  showContinuePrompt(console);

  showReport(console);
  showContinuePrompt(console);

  console.printLine();
  applyColour(console, palette::lightMagenta);
  console.printLine(".....HAVE A DAY, WEATHER OR NOT IT'S      SUNNY!");
  applyColour(console, palette::yellow);

  pause(console, 3000);
  console.setWidth(80);
  console.clearScreen();
  handOffToMenu(console, "         ............. LOADING MAIN MENU, PLEASE WAIT !",
                LeadIn::twoEmptyLines());
}

}  // namespace weather::quickcast
