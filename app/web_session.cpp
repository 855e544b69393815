// One browser session: the suite on the web device, its print jobs sent to the page. Every way
// the session can end is told to the page when the page is still there: left from the menu, idle,
// stopped by the server (an ending signal), or a fault.
#include "app/web_session.h"

#include <chrono>
#include <exception>

#include "menu/programs.h"
#include "printer/printing_device.h"
#include "shell/console.h"
#include "shell/program_flow.h"
#include "terminal/endings.h"
#include "web/browser_printer.h"
#include "web/web_device.h"

namespace weather {

namespace {

// Exit statuses: 0 left from the menu; the page went away; no key for the idle time; a fault.
constexpr int kPageGone = 1;
constexpr int kIdle = 4;
constexpr int kFault = 5;

}  // namespace

int runWebSession(int channel, std::string_view program, const Settings& settings) {
  const EndingSignals endings;
  try {
    WebDevice page(channel, WebSettings{.pauseStepMicroseconds = settings.pauseStepMicroseconds,
                                        .idle = std::chrono::minutes(settings.idleMinutes)});
    try {
      BrowserPrinter printer(channel);
      PrintingDevice device(page, printer);
      Console console(device, settings.displayMode);
      const bool isProgram = menu::findProgram(program) != nullptr;
      menu::runSuite(console, isProgram ? program : kMenuName);
      page.end(wire::EndReason::left);
      return 0;
    } catch (const SuiteEnding&) {
      page.end(wire::EndReason::stopped);
      return 0;
    } catch (const SessionIdle&) {
      return kIdle;
    } catch (const ChannelGone&) {
      return kPageGone;
    } catch (const std::exception&) {
      page.end(wire::EndReason::error);
      return kFault;
    }
  } catch (const ChannelGone&) {
    return kPageGone;  // gone before the hello
  }
}

}  // namespace weather
