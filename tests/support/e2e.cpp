// The end-to-end tests' shared helpers.
#include "tests/support/e2e.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace weather::testing {

std::string binary(std::string_view name) {
  return std::string(WEATHER_BIN_DIR) + "/" + std::string(name);
}

PtyOptions suite(std::string_view argv0, std::string_view displayMode,
                 std::string_view pauseStepUs) {
  PtyOptions options;
  options.program = binary(argv0);
  options.argv0 = std::string(argv0);
  options.environment = {{"WEATHER_DISPLAY_MODE", std::string(displayMode)},
                         {"WEATHER_PAUSE_STEP_US", std::string(pauseStepUs)}};
  return options;
}

std::string modeText(const termios& mode) {
  char text[96];
  std::snprintf(text, sizeof text, "iflag %#x oflag %#x cflag %#x lflag %#x",
                static_cast<unsigned>(mode.c_iflag), static_cast<unsigned>(mode.c_oflag),
                static_cast<unsigned>(mode.c_cflag), static_cast<unsigned>(mode.c_lflag));
  return text;
}

void expectTerminalGivenBack(const PtyTerminal& terminal) {
  const termios now = terminal.mode();
  EXPECT_TRUE(sameMode(now, terminal.originalMode()))
      << "mode now: " << modeText(now) << "\nbefore:   " << modeText(terminal.originalMode());
  EXPECT_FALSE(terminal.altScreen()) << terminal.describe();
  EXPECT_TRUE(terminal.cursorVisible()) << terminal.describe();
}

void leaveFromTheMenu(PtyTerminal& terminal) {
  ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
  EXPECT_TRUE(terminal.exit().exited && terminal.exit().code == 0) << terminal.exit().describe();
  expectTerminalGivenBack(terminal);
}

std::string colourFaults(const TermScreen& screen, int row, int width, int fg) {
  std::string faults;
  for (int column = 1; column <= width; ++column) {
    const TermCell& cell = screen.at(row, column);
    if (pcColour(cell.bg) != kBlack || (!cell.blank() && pcColour(cell.fg) != fg)) {
      faults += " " + std::to_string(column) + ":" + std::to_string(pcColour(cell.fg)) + "/" +
                std::to_string(pcColour(cell.bg));
    }
  }
  return faults;
}

bool outlookShown(const PtyTerminal& terminal, int promptRow) {
  const TermScreen screen = terminal.screen();
  return screen.rowText(4).find("THE OUTLOOK") != std::string::npos &&
         screen.rowText(promptRow).find(kContinuePrompt) != std::string::npos;
}

SgrColours sgrColours(std::string_view bytes) {
  SgrColours found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::string_view parameters = bytes.substr(at + 2, end - at - 2);
    while (!parameters.empty()) {
      const std::size_t semicolon = std::min(parameters.find(';'), parameters.size());
      const int code = std::atoi(std::string(parameters.substr(0, semicolon)).c_str());
      parameters.remove_prefix(std::min(semicolon + 1, parameters.size()));
      if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        found.foreground.insert(code);
      } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
        found.background.insert(code);
      } else if (code != 0) {
        found.other.insert(code);
      }
    }
  }
  return found;
}

}  // namespace weather::testing
