// The launcher's table of programs, and the menu that starts them. The suite is one process:
// a program hands over by ending its run, and the launcher starts the next one by name.
#pragma once

#include <array>
#include <string_view>

#include "shell/console.h"

namespace weather::menu {

struct Program {
  std::string_view name;         // the name it is started under, lower case
  std::string_view description;  // one line in the menu
  void (*run)(Console&);
};

inline constexpr std::size_t kProgramCount = 5;
// In menu order: the key "1" starts the first.
extern const std::array<Program, kProgramCount> kPrograms;

// The program started under `name`, or null when no program has that name.
const Program* findProgram(std::string_view name);

// Shows the menu until a program is chosen (started through startProgram) or the user leaves
// the suite (the function returns).
void runMenu(Console& console);

// Runs `first` (a program's name, or "MENU") and every program it hands over to, until the user
// leaves the suite from the menu.
void runSuite(Console& console, std::string_view first);

}  // namespace weather::menu
