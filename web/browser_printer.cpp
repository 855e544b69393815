#include "web/browser_printer.h"

#include "printer/printer.h"
#include "web/web_device.h"
#include "web/wire.h"

namespace weather {

void BrowserPrinter::line(std::string_view cp437Line) {
  job_ += printerText(cp437Line);
}

void BrowserPrinter::endJob() {
  if (job_.empty()) return;
  const std::string message = wire::encodePrintJob(job_);
  job_.clear();
  sendMessage(channel_, message);
  ++jobsSent_;
}

}  // namespace weather
