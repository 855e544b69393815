// Reads key sequences from the loaded terminfo entry. The curses headers stay in this file: they
// define lower-case macros (lines, columns, tab, ...) that would break C++ code elsewhere.
#include "shell/keys_terminfo.h"

#include <cstdint>

#include <curses.h>
#include <term.h>

#undef lines
#undef columns
#undef tab

namespace weather {

std::vector<std::pair<std::string, Key>> terminfoKeySequences() {
  struct Capability {
    const char* name;
    std::uint8_t scanCode;
  };
  static constexpr Capability kCapabilities[] = {
      {"kcuu1", scan::up},    {"kcud1", scan::down},   {"kcub1", scan::left},
      {"kcuf1", scan::right}, {"khome", scan::home},   {"kend", scan::end},
      {"kpp", scan::pageUp},  {"knp", scan::pageDown}, {"kich1", scan::insert},
      {"kdch1", scan::del},   {"kf1", scan::f1},       {"kf2", scan::f1 + 1},
      {"kf3", scan::f1 + 2},  {"kf4", scan::f1 + 3},   {"kf5", scan::f1 + 4},
      {"kf6", scan::f1 + 5},  {"kf7", scan::f1 + 6},   {"kf8", scan::f1 + 7},
      {"kf9", scan::f1 + 8},  {"kf10", scan::f1 + 9},  {"kf11", scan::f11},
      {"kf12", scan::f12},
  };
  std::vector<std::pair<std::string, Key>> sequences;
  for (const Capability& capability : kCapabilities) {
    const char* value = tigetstr(capability.name);
    // Null: not a string capability; (char*)-1: absent or cancelled in this entry.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') continue;
    sequences.emplace_back(value, specialKey(capability.scanCode));
  }
  return sequences;
}

}  // namespace weather
