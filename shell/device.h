// What stands behind the console: it gives keys, shows the screen model, lets pauses pass and
// takes printer lines. The terminal device serves real use; the scripted device serves tests.
#pragma once

#include <string_view>

#include "shell/keys.h"
#include "shell/screen.h"

namespace weather {

class Device {
 public:
  virtual ~Device() = default;

  // The oldest key waiting, or an empty key at once. Draws nothing.
  virtual Key pollKey() = 0;
  // Shows the screen, then waits until a key comes and gives it.
  virtual Key waitKey(const Screen& screen) = 0;
  // Shows the screen, then lets `steps` pause steps pass; keys typed meanwhile stay queued.
  virtual void pause(const Screen& screen, long steps) = 0;
  // Shows the screen now: before a program hands over, and before the suite ends.
  virtual void present(const Screen& screen) = 0;
  // One line on the printer, as code-page-437 bytes.
  virtual void printerLine(std::string_view line) = 0;
  // Tells the user that a key was refused (a full entry line).
  virtual void beep() = 0;
};

}  // namespace weather
