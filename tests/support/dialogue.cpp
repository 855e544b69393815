// The runner catches the hand-over the launcher would catch, and keeps what the test reads.
#include "tests/support/dialogue.h"

namespace weather {

std::ostream& operator<<(std::ostream& out, DisplayMode mode) {
  switch (mode) {
    case DisplayMode::colour:
      return out << "colour";
    case DisplayMode::monochrome:
      return out << "monochrome";
    case DisplayMode::askAgain:
      return out << "askAgain";
  }
  return out << "DisplayMode(" << static_cast<int>(mode) << ")";
}

namespace testing {

Dialogue runDialogue(const std::function<void(Console&)>& program, DisplayMode mode,
                     std::string_view keys) {
  Dialogue dialogue;
  dialogue.device.type(keys);
  Console console(dialogue.device, mode);
  try {
    program(console);
  } catch (const ProgramSwitch& to) {
    dialogue.handedTo = to.name;
  }
  dialogue.modeAfter = console.displayMode();
  return dialogue;
}

}  // namespace testing
}  // namespace weather
