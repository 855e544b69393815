// The console services every program uses: the screen, the keyboard, line entry, the printer
// and the hand-over to the next program. The console owns the screen model and carries the
// display mode from program to program.
#pragma once

#include <string>
#include <string_view>

#include "shell/device.h"
#include "shell/display_mode.h"
#include "shell/key.h"
#include "shell/screen.h"

namespace weather {

// Thrown by startProgram to end the running program; the launcher catches it and starts the
// named program in the same process.
struct ProgramSwitch {
  std::string name;
};

// The longest line an entry holds.
inline constexpr std::size_t kMaxEntryLength = 255;

class Console {
 public:
  Console(Device& device, DisplayMode displayMode);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Device& device() { return device_; }
  DisplayMode displayMode() const { return displayMode_; }
  void setDisplayMode(DisplayMode mode) { displayMode_ = mode; }

  void clearScreen() { screen_.clear(); }
  void setColour(int fg, int bg) { screen_.setColour(fg, bg); }
  void setColour(int fg, int bg, int border) { screen_.setColour(fg, bg, border); }
  void moveCursor(int row, int column) { screen_.moveCursor(row, column); }
  void moveCursor(int row, int column, bool cursorShown) {
    screen_.moveCursor(row, column, cursorShown);
  }
  void setWidth(int columns) { screen_.setWidth(columns); }
  // Back to the text screen. The PC's colour switch that went with it has nothing to change
  // here: the screen always shows colour.
  void setTextMode() { screen_.setTextMode(); }
  // No key labels are ever shown here, so this only records the request.
  void hideKeyLabels() { screen_.hideKeyLabels(); }
  void printText(std::string_view text) { screen_.printText(text); }
  void printLine(std::string_view text = {}) { screen_.printLine(text); }

  Key pollKey() { return device_.pollKey(); }
  // The prompt, "? " when asked for, then a line typed with echo and editing, ended by Enter.
  // On the graphics screen the line keeps to its row, up to column 79; a key past that, like
  // one past the longest line, is refused with a beep.
  std::string enterText(std::string_view prompt, bool questionMark);
  // As enterText, until the line is a number; a line that is none is asked again, below it, or
  // on row 25 in its own place once everything it wrote there is blanked.
  float enterNumber(std::string_view prompt, bool questionMark);
  void printerLine(std::string_view text = {}) { device_.printerLine(text); }
  // Ends the running program; the named one starts with the display mode. Draws the screen
  // first, so that a closing message is seen before the next program draws.
  [[noreturn]] void startProgram(std::string_view name);

 private:
  Device& device_;
  Screen screen_;
  DisplayMode displayMode_;
};

}  // namespace weather
