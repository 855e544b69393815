// The steps every program's flow is made of: pauses, key waits, and the hand-over to the menu
// with its closing message.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "shell/console.h"

namespace weather {

// The name under which the menu is started.
inline constexpr std::string_view kMenuName = "MENU";

// Lets `steps` pause steps pass; keys typed meanwhile wait for the next key wait.
void pause(Console& console, long steps);
// Waits for one key, without prompt or echo; the oldest key typed comes first.
Key waitForKey(Console& console);

// Where the closing message starts: after two empty lines, or at a cursor position.
struct LeadIn {
  std::optional<std::pair<int, int>> cursor;  // row, column
  static LeadIn twoEmptyLines() { return {}; }
  static LeadIn at(int row, int column) { return {std::pair{row, column}}; }
};

// Prints the closing message after its lead-in and starts the menu with the display mode.
[[noreturn]] void handOffToMenu(Console& console, std::string_view message, LeadIn leadIn);

}  // namespace weather
