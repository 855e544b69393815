// What stands behind the console: it gives keys, shows the screen model, lets pauses pass and
// takes printer lines. The terminal device serves real use; the scripted device serves tests.
#pragma once

#include <stdexcept>
#include <string_view>

#include "shell/key.h"
#include "shell/screen.h"

namespace weather {

class Device {
 public:
  virtual ~Device() = default;

  // The oldest key waiting, or an empty key at once. Draws nothing.
  virtual Key pollKey() = 0;
  // The oldest key waiting; when none is, shows the screen and waits until one comes. A device
  // may give a key typed ahead without showing the screen first (the screen is shown once the
  // program has caught up); every call is a wait all the same.
  virtual Key waitKey(const Screen& screen) = 0;
  // Shows the screen, then lets `steps` pause steps pass; keys typed meanwhile stay queued.
  virtual void pause(const Screen& screen, long steps) = 0;
  // Shows the screen now: before a program hands over, and before the suite ends.
  virtual void present(const Screen& screen) = 0;
  // One line on the printer, as code-page-437 bytes. A device that shows the screen needs no
  // printer of its own: a printing device stands before it and takes the lines (and ends the
  // job at every wait). A line that reaches a device without a printer is refused loudly, never
  // dropped.
  virtual void printerLine(std::string_view /*line*/) {
    throw std::logic_error("a printer line reached a device without a printer");
  }
  // Tells the user that a key was refused (a full entry line). A device may ring once for many:
  // the terminal rings at most once in a burst of input, with the next screen it shows.
  virtual void beep() = 0;
};

}  // namespace weather
