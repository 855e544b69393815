// Reads the terminfo entry through libtinfo. The curses headers stay in this file: they define
// lower-case macros (lines, columns, tab, ...) that would break C++ code elsewhere.
#include "terminal/terminfo.h"

#include <cstdint>

#include <curses.h>
#include <term.h>

#undef lines
#undef columns
#undef tab

namespace weather {

namespace {

// A string capability of the loaded entry. Null means "not a string capability", (char*)-1
// "absent or cancelled in this entry"; an empty string is no use either.
std::optional<std::string> stringCapability(const char* name) {
  const char* value = ::tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

std::vector<std::pair<std::string, Key>> keySequences() {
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
    if (auto value = stringCapability(capability.name)) {
      sequences.emplace_back(std::move(*value), specialKey(capability.scanCode));
    }
  }
  return sequences;
}

}  // namespace

Terminfo readTerminfo(int fd) {
  Terminfo entry;
  int error = 0;
  if (::setupterm(nullptr, fd, &error) != OK) return entry;
  entry.found = true;
  entry.colours = std::max(::tigetnum(const_cast<char*>("colors")), 0);
  entry.backgroundErase = ::tigetflag(const_cast<char*>("bce")) > 0;
  entry.cursorAddress = stringCapability("cup");
  entry.bold = stringCapability("bold").has_value();
  entry.reverse = stringCapability("rev").has_value();
  entry.eraseCharacters = stringCapability("ech");
  entry.enterAltScreen = stringCapability("smcup");
  entry.leaveAltScreen = stringCapability("rmcup");
  entry.keys = keySequences();
  return entry;
}

}  // namespace weather
