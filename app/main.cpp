// The suite's one executable: the program is picked by the name it was started under
// ("weather" starts the menu), and the launcher runs it and every program it hands over to.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "menu/programs.h"
#include "shell/console.h"
#include "shell/display_mode.h"
#include "shell/spooler.h"
#include "shell/terminal.h"

namespace {

std::string_view programName(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "weather";
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  return name;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  const std::string_view name = programName(argv[0]);
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "%.*s needs a terminal: run it with standard input and output on one.\n",
                 static_cast<int>(name.size()), name.data());
    return 2;
  }
  const char* handedMode = std::getenv("WEATHER_DISPLAY_MODE");
  // The printer outlives the device: its word on jobs that missed the printer lands on the
  // normal screen, after the terminal is given back.
  weather::PrintSpooler printer(weather::spoolerSettingsFromEnvironment());
  int status = 0;
  try {
    weather::TerminalDevice device(STDIN_FILENO, STDOUT_FILENO, weather::settingsFromEnvironment(),
                                   printer);
    weather::Console console(device, handedMode != nullptr ? handedMode : "");
    const bool isProgram = weather::menu::findProgram(name) != nullptr;
    weather::menu::runSuite(console, isProgram ? name : weather::kMenuName);
  } catch (const weather::TerminalGone&) {
    status = 1;
  } catch (const weather::TerminalError& error) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), error.what());
    return 2;
  }
  printer.finish(weather::kPrinterExitWait);
  if (const std::string notice = printer.notice(); !notice.empty()) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), notice.c_str());
  }
  return status;
}
