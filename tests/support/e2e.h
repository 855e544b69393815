// What the end-to-end tests of the real `weather` binary share: a program of the suite started in
// a pseudo-terminal, how long they wait, the texts and colours they look for, and how a session
// left from the menu must end.
#pragma once

#include <termios.h>

#include <chrono>
#include <set>
#include <string>
#include <string_view>

#include "tests/support/pty_terminal.h"

namespace weather::testing {

// Waits are generous: the sanitized build on a busy two-core machine is slow, and a wait ends as
// soon as its condition holds.
inline constexpr std::chrono::milliseconds kWait = std::chrono::seconds(10);

inline constexpr std::string_view kMenuPrompt = "Press 1 to 5, or Q to leave:";
inline constexpr std::string_view kContinuePrompt = "<Press ENTER to Continue>";

// The suite's palette (PC order) as the tests name it; cells are read back in ANSI order and
// turned into PC order with pcColour.
inline constexpr int kBlack = 0;
inline constexpr int kGrey = 7;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;

// The path of a program of the suite in the build's bin/.
std::string binary(std::string_view name);

// A program of the suite started under `argv0`, with the display mode and the pause step set.
PtyOptions suite(std::string_view argv0, std::string_view displayMode,
                 std::string_view pauseStepUs);

// A terminal mode's flags, for a failure message.
std::string modeText(const termios& mode);

// The terminal as the user had it before the suite started: its mode, the normal screen, and a
// visible cursor.
void expectTerminalGivenBack(const PtyTerminal& terminal);

// The common ending of a session: "q" at the menu, the suite gone with status 0 and the terminal
// given back. Fails fatally when the menu or the exit does not come.
void leaveFromTheMenu(PtyTerminal& terminal);

// The cells of a row, up to `width`, that do not stand on black or, holding a character, are not
// in `fg` (PC order): each as "column:fg/bg" in PC order, for a failure message.
std::string colourFaults(const TermScreen& screen, int row, int width, int fg);

// quickcast's outlook stands on the screen, with its continue prompt on `promptRow`.
bool outlookShown(const PtyTerminal& terminal, int promptRow);

// Every foreground and background colour set by the bytes sent, as SGR codes.
struct SgrColours {
  std::set<int> foreground;
  std::set<int> background;
  std::set<int> other;  // bold, extended colours and every other attribute
};

SgrColours sgrColours(std::string_view bytes);

}  // namespace weather::testing
