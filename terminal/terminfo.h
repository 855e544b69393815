// What the terminal's terminfo entry says, read once: the only place that asks terminfo
// anything. A capability the entry lacks is simply absent here; what to do without it is the
// caller's choice.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/key.h"

namespace weather {

struct Terminfo {
  // Whether an entry for the terminal type was found at all.
  bool found = false;
  // The entry's "colors"; 0 when it lists none.
  int colours = 0;
  // The attributes "bold" and "rev" are listed.
  bool bold = false;
  bool reverse = false;
  // Erases fill with the current background ("bce").
  bool backgroundErase = false;
  // The string capabilities the suite uses, when the entry has them.
  std::optional<std::string> cursorAddress;     // cup
  std::optional<std::string> eraseCharacters;   // ech
  std::optional<std::string> enterAltScreen;    // smcup
  std::optional<std::string> showCursor;        // cnorm
  std::optional<std::string> hideCursor;        // civis
  std::optional<std::string> eraseLine;         // el
  std::optional<std::string> scrollRegion;      // csr
  std::optional<std::string> clearScreen;       // clear
  std::optional<std::string> lineDrawingSet;    // acsc
  std::optional<std::string> enterLineDrawing;  // smacs
  std::optional<std::string> leaveLineDrawing;  // rmacs
  std::optional<std::string> leaveAltScreen;    // rmcup
  // The sequences of the arrows, Home, End, Page Up, Page Down, Insert, Delete and F1-F12,
  // paired with their keys, for the key decoder.
  std::vector<std::pair<std::string, Key>> keys;
};

// Reads the entry of the terminal type `term` (TERM) for the terminal on `fd`; none is found for
// an empty type.
Terminfo readTerminfo(const std::string& term, int fd);

}  // namespace weather
