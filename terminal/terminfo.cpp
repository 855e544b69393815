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

// The capability without its padding delays ("$<50>", "$<5*/>"): they were for terminals too
// slow to keep up, and would otherwise be written out as text.
std::string withoutPadding(std::string_view text) {
  std::string plain;
  while (!text.empty()) {
    if (text.starts_with("$<")) {
      const std::size_t end = text.find('>');
      const std::string_view inside = text.substr(2, end == std::string_view::npos ? 0 : end - 2);
      if (end != std::string_view::npos &&
          inside.find_first_not_of("0123456789.*/") == std::string_view::npos) {
        text.remove_prefix(end + 1);
        continue;
      }
    }
    plain += text.front();
    text.remove_prefix(1);
  }
  return plain;
}

// A string capability of the loaded entry. Null means "not a string capability", (char*)-1
// "absent or cancelled in this entry"; an empty string is no use either.
std::optional<std::string> stringCapability(const char* name) {
  const char* value = ::tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') {
    return std::nullopt;
  }
  return withoutPadding(value);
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

void keepOnlyWithUndo(std::optional<std::string>& change, std::optional<std::string>& undo) {
  if (change && undo) return;
  change.reset();
  undo.reset();
}

}  // namespace

Terminfo readTerminfo(const std::string& term, int fd) {
  Terminfo entry;
  if (term.empty()) return entry;
  int error = 0;
  // The entry is loaded, read and freed again: whatever terminal was current before stays so.
  TERMINAL* const previous = cur_term;
  if (::setupterm(term.c_str(), fd, &error) != OK) return entry;
  entry.found = true;
  entry.colours = std::max(::tigetnum(const_cast<char*>("colors")), 0);
  entry.backgroundErase = ::tigetflag(const_cast<char*>("bce")) > 0;
  entry.cursorAddress = stringCapability("cup");
  entry.bold = stringCapability("bold").has_value();
  entry.reverse = stringCapability("rev").has_value();
  entry.eraseCharacters = stringCapability("ech");
  entry.enterAltScreen = stringCapability("smcup");
  entry.showCursor = stringCapability("cnorm");
  entry.hideCursor = stringCapability("civis");
  entry.eraseLine = stringCapability("el");
  entry.scrollRegion = stringCapability("csr");
  entry.clearScreen = stringCapability("clear");
  entry.lineDrawingSet = stringCapability("acsc");
  entry.enterLineDrawing = stringCapability("smacs");
  entry.leaveLineDrawing = stringCapability("rmacs");
  entry.leaveAltScreen = stringCapability("rmcup");
  entry.keys = keySequences();
  // A change is made only where the entry can undo it: an entry that switches to the alternate
  // screen or hides the cursor but cannot switch or show it back would leave the user's shell
  // there. Without the pair the suite does without both (and clears its screen on the way out).
  keepOnlyWithUndo(entry.enterAltScreen, entry.leaveAltScreen);
  keepOnlyWithUndo(entry.hideCursor, entry.showCursor);
  keepOnlyWithUndo(entry.enterLineDrawing, entry.leaveLineDrawing);
  ::del_curterm(::set_curterm(previous));
  return entry;
}

}  // namespace weather
