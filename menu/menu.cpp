// The menu: the five programs with a line each, chosen by "1" to "5"; "Q", "q" or Escape
// leaves the suite. It uses the display mode it was handed and never asks for one.
#include <string>

#include "menu/programs.h"
#include "shell/display_question.h"
#include "shell/key.h"
#include "shell/palette.h"
#include "shell/program_flow.h"

namespace weather::menu {

namespace {
std::string upper(std::string_view text) {
  std::string result(text);
  for (char& ch : result) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return result;
}

void drawMenu(Console& console) {
  console.setColour(palette::grey, palette::black);
  console.clearScreen();
  console.moveCursor(3, 30, false);
  applyColour(console, palette::yellow);
  console.printLine("THE WEATHER SUITE");
  console.moveCursor(4, 30);
  console.printLine(std::string(17, static_cast<char>(205)));
  for (std::size_t i = 0; i < kPrograms.size(); ++i) {
    const Program& program = kPrograms[i];
    console.moveCursor(static_cast<int>(7 + 2 * i), 16);
    applyColour(console, palette::white);
    console.printText(std::to_string(i + 1) + "  ");
    applyColour(console, palette::lightCyan);
    std::string name = upper(program.name);
    name.resize(12, ' ');
    console.printText(name);
    applyColour(console, palette::grey);
    console.printLine(program.description);
  }
  console.moveCursor(18, 16);
  applyColour(console, palette::white);
  console.printText("Q  ");
  applyColour(console, palette::grey);
  console.printLine("Leave the suite");
  console.moveCursor(21, 16);
  applyColour(console, palette::yellow);
  console.printText("Press 1 to 5, or Q to leave: ");
}

}  // namespace

void runMenu(Console& console) {
  console.setWidth(80);
  for (;;) {
    drawMenu(console);
    const Key key = waitForKey(console);
    if (key == "Q" || key == "q" || key == std::string(1, kEscape)) return;
    if (key.size() != 1 || key[0] < '1' || key[0] > '5') continue;
    console.startProgram(kPrograms[static_cast<std::size_t>(key[0] - '1')].name);
  }
}

}  // namespace weather::menu
