// Runs a program of the installed suite in a pseudo-terminal, from the folder it is started in,
// and checks that it works from where the package put it:
//
//   package_session BIN_DIR quickcast      six answers, and the hand-over to the menu
//   package_session BIN_DIR galeplot       the map is found under the install prefix and drawn
//   package_session BIN_DIR galeplot-bare  the same with no map installed: the missing picture
//                                          is reported, and the map stays blank
//
// BIN_DIR holds `weather` and its five names. Colour mode and instant pauses; every run ends
// with "q" in the menu, and the suite must exit with 0. Exits 0 when everything held.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using weather::testing::PtyOptions;
using weather::testing::PtyTerminal;
using weather::testing::TermScreen;

// Generous: the sanitized build on a busy machine is slow, and a wait ends once it holds.
constexpr auto kWait = 20s;
constexpr std::string_view kMenuPrompt = "Press 1 to 5, or Q to leave:";
constexpr std::string_view kPictureProblem = "The map picture";
constexpr std::string_view kPictureMissing = "The map picture hur3.pic was not found.";
constexpr std::string_view kNewLongitude = "    ENTER new longitude";
constexpr std::string_view kChoice = "    ENTER  1 for new location";

// The map covers rows 1-24; its frame alone takes over 200 cells, while a blank map shows no
// more than the storm symbol's few cells.
constexpr int kMapCells = 200;
constexpr int kBlankMapCells = 10;

struct Failed {
  std::string what;
};

void expect(bool held, const std::string& what) {
  if (!held) throw Failed{what};
}

// A braille pattern, U+2800 to U+28FF: E2 A0 80 to E2 A3 BF in UTF-8.
bool isBraille(std::string_view text) {
  return text.size() == 3 && static_cast<unsigned char>(text[0]) == 0xE2 &&
         (static_cast<unsigned char>(text[1]) & 0xFC) == 0xA0;
}

int brailleCells(const TermScreen& screen) {
  int count = 0;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= screen.columns; ++column) {
      count += isBraille(screen.at(row, column).text);
    }
  }
  return count;
}

void leaveFromMenu(PtyTerminal& terminal) {
  expect(terminal.waitForText(kMenuPrompt, kWait), "the menu did not come");
  terminal.send("q");
  expect(terminal.waitForExit(kWait), "the suite did not end");
  expect(terminal.exit().exited && terminal.exit().code == 0,
         "the suite " + terminal.exit().describe());
}

void runQuickcast(PtyTerminal& terminal) {
  expect(terminal.waitForText("<Press ENTER to Continue>", kWait), "no continue prompt");
  terminal.send("\r");
  expect(terminal.waitForText("IS THE SUN SHINING (Y/N)?", kWait), "no first question");
  terminal.send("YNYNYN");
  expect(terminal.waitForText("THE OUTLOOK FOR THE REST OF THE DAY IS", kWait), "no outlook");
  expect(terminal.waitForText("<Press ENTER to Continue>", kWait), "no prompt after the outlook");
  terminal.send("\r");
  expect(terminal.waitForText("MAY THE FORCE BE WITH YOU !", kWait), "no report");
  terminal.mark();
  terminal.send("\r");
  expect(terminal.waitForText(kMenuPrompt, kWait), "the menu did not come");
  expect(terminal.output().find("LOADING MAIN MENU", terminal.markedAt()) != std::string::npos,
         "no LOADING MAIN MENU line before the menu");
  leaveFromMenu(terminal);
  std::printf("quickcast: answered, handed over to the menu, left with 0\n");
}

void runGaleplot(PtyTerminal& terminal, bool mapInstalled) {
  expect(terminal.waitForText("Name of hurricane:", kWait), "no name question");
  terminal.send("ANDREW\r");
  expect(terminal.waitForText("ENTER current longitude", kWait), "no longitude question");
  terminal.send("-80\r");
  expect(terminal.waitForText("ENTER current latitude", kWait), "no latitude question");
  terminal.send("25\r");
  // The map screen, or the word on a picture that cannot be used.
  expect(terminal.waitUntil(
             [&] {
               return terminal.screen().contains(kPictureProblem) ||
                      terminal.rowText(25).starts_with(kNewLongitude);
             },
             kWait),
         "neither the map nor a word on the picture came");
  if (mapInstalled) {
    expect(!terminal.screen().contains(kPictureProblem) &&
               terminal.output().find(kPictureProblem) == std::string::npos,
           "galeplot did not find the installed map picture");
  } else {
    expect(terminal.screen().contains(kPictureMissing), "no word on the missing map picture");
    terminal.send(" ");
    expect(terminal.waitForRow(25, kNewLongitude, kWait), "no map screen after the word");
  }
  const int cells = brailleCells(terminal.screen());
  std::printf("galeplot: %d braille cells on the map screen\n", cells);
  if (mapInstalled) {
    expect(cells >= kMapCells, "the map is not drawn: " + std::to_string(cells) + " braille cells");
  } else {
    expect(cells > 0 && cells <= kBlankMapCells,
           "a blank map with its symbol has " + std::to_string(cells) + " braille cells");
  }
  // Enter twice keeps the position; 3 ends the tracking.
  terminal.send("\r");
  expect(terminal.waitForText("ENTER new latitude", kWait), "no new latitude question");
  terminal.send("\r");
  expect(terminal.waitForRow(25, kChoice, kWait), "no choice line");
  terminal.send("3");
  leaveFromMenu(terminal);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view check = argc == 3 ? argv[2] : "";
  if (check != "quickcast" && check != "galeplot" && check != "galeplot-bare") {
    std::fprintf(stderr, "usage: package_session BIN_DIR quickcast|galeplot|galeplot-bare\n");
    return 2;
  }
  const std::string program = check == "quickcast" ? "quickcast" : "galeplot";
  PtyOptions options;
  options.program = std::string(argv[1]) + "/" + program;
  options.argv0 = program;
  options.environment = {{"WEATHER_DISPLAY_MODE", "C"}, {"WEATHER_PAUSE_STEP_US", "0"}};
  PtyTerminal terminal(options);
  try {
    if (check == "quickcast") {
      runQuickcast(terminal);
    } else {
      runGaleplot(terminal, check == "galeplot");
    }
  } catch (const Failed& failed) {
    std::fprintf(stderr, "package_session %s: %s\n%s\n", std::string(check).c_str(),
                 failed.what.c_str(), terminal.describe().c_str());
    return 1;
  }
  return 0;
}
