// A dialogue test's run: keys typed ahead on the scripted device, a console handed a display
// mode, and a program run until it hands over (or returns, as the suite does when it is left).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "shell/console.h"
#include "shell/scripted_device.h"

namespace weather {

// Names the mode in a test's failure messages.
std::ostream& operator<<(std::ostream& out, DisplayMode mode);

namespace testing {

struct Dialogue {
  ScriptedDevice device;  // its frames, printed lines, pauses and the keys left
  DisplayMode modeAfter = DisplayMode::askAgain;  // the console's mode when the run ended
  std::optional<std::string> handedTo;  // the program it handed over to; none: it returned
};

// Types `keys` (each character one key), then runs `program` on a console handed `mode`.
Dialogue runDialogue(const std::function<void(Console&)>& program, DisplayMode mode,
                     std::string_view keys);

}  // namespace testing
}  // namespace weather
