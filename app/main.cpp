// The suite's one executable: the program is picked by the name it was started under
// ("weather" starts the menu), and the launcher runs it and every program it hands over to.
// Every ending the suite can catch (leaving from the menu, an ending signal, the terminal going
// away) takes the same way out: the terminal is given back, print jobs are settled, and what the
// user must know about them is said on standard error.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "menu/programs.h"
#include "printer/lp_process.h"
#include "printer/print_notice.h"
#include "printer/printing_device.h"
#include "printer/spooler.h"
#include "shell/console.h"
#include "shell/program_flow.h"
#include "terminal/endings.h"
#include "terminal/terminal_device.h"

namespace {

using namespace std::chrono_literals;

// Exit statuses besides 0: the terminal went away; no terminal to run on; a print job could be
// kept nowhere.
constexpr int kTerminalGone = 1;
constexpr int kNoTerminal = 2;
constexpr int kJobLost = 3;

// How long the suite waits for a busy lp before it says that it is waiting.
constexpr auto kQuietPrinterWait = 500ms;

std::string_view programName(const char* argv0) {
  std::string_view name = argv0 != nullptr ? argv0 : "weather";
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  return name;
}

// One line on standard error, as plain text.
void say(std::string_view name, std::string_view text) {
  const std::string line = weather::plainLine(std::string(name) + ": " + std::string(text));
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Settles the print jobs once the terminal is given back: lp gets up to `bound`, and an ending
// signal that comes meanwhile (Ctrl-C again) cuts the wait short. Jobs lp has not taken then go
// to the fallback file, and no lp is left running.
void settlePrinting(std::string_view name, weather::PrintSpooler& printer,
                    std::chrono::milliseconds bound, bool terminalThere) {
  printer.finish(bound, {.stopWaiting = weather::EndingSignals::anotherComes(),
                         .quiet = kQuietPrinterWait,
                         .waiting = [&](std::size_t outstanding) {
                           if (terminalThere) say(name, weather::waitingNotice(bound, outstanding));
                         }});
}

// Runs the suite until it ends, settles its print jobs and says what the user must know; gives
// the exit status. Everything it made (the journal's lock among it) is gone when it returns.
int runSession(std::string_view name) {
  const weather::EndingSignals endings;
  // lp's exit status must reach the spooler, whatever SIGCHLD setting the suite inherited.
  weather::keepChildStatuses();
  const weather::Settings settings = weather::readSettings();
  const weather::SpoolerSettings printerSettings =
      weather::spoolerSettingsFor({.printerFile = settings.printerFile,
                                   .searchPath = settings.searchPath,
                                   .home = settings.home,
                                   .stateHome = settings.stateHome});
  // Jobs an earlier session could not settle (it was killed outright) go to the fallback file now.
  const weather::Recovery recovery =
      weather::recoverJournal(printerSettings.journal, printerSettings.fallbacks);
  // The printer outlives the device: its word on jobs that missed the printer lands on the
  // normal screen, after the terminal is given back.
  weather::PrintSpooler printer(printerSettings);
  int status = 0;
  try {
    weather::TerminalDevice terminal(
        STDIN_FILENO, STDOUT_FILENO,
        weather::TerminalSettings{.pauseStepMicroseconds = settings.pauseStepMicroseconds,
                                  .environment = settings.terminal});
    weather::PrintingDevice device(terminal, printer);
    weather::Console console(device, settings.displayMode);
    const bool isProgram = weather::menu::findProgram(name) != nullptr;
    weather::menu::runSuite(console, isProgram ? name : weather::kMenuName);
  } catch (const weather::TerminalGone&) {
    status = kTerminalGone;
  } catch (const weather::SuiteEnding&) {
    // The ending signal is answered by main, once everything is settled.
  } catch (const weather::TerminalError& error) {
    say(name, error.what());
    status = kNoTerminal;
  }
  // A hang-up is the terminal going away too, whether it came as a signal or as the end of input.
  const bool terminalThere =
      status != kTerminalGone && weather::EndingSignals::received() != SIGHUP;
  settlePrinting(name, printer,
                 terminalThere ? weather::kPrinterExitWait : weather::kPrinterExitWaitTerminalGone,
                 terminalThere);
  for (const std::string& notice :
       {weather::recoveryNotice(recovery), weather::foreignNotice(recovery),
        printer.journalNotice(), printer.notice()}) {
    if (!notice.empty()) say(name, notice);
  }
  return printer.report().lost > 0 ? kJobLost : status;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  const std::string_view name = programName(argv[0]);
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    say(name, "needs a terminal: run it with standard input and output on one.");
    return kNoTerminal;
  }
  const int status = runSession(name);
  weather::EndingSignals::endByReceivedSignal();
  return status;
}
