// Where a browser session's print jobs go: to the page, one message a job, as the paper copy in
// UTF-8 text. Nothing reaches lp, a print file or the journal: the job is the user's, in the
// user's browser.
#pragma once

#include <string>
#include <string_view>

#include "printer/printing_device.h"

namespace weather {

class BrowserPrinter : public PrintQueue {
 public:
  // `channel` stays the caller's and outlives the printer.
  explicit BrowserPrinter(int channel) : channel_(channel) {}

  void line(std::string_view cp437Line) override;
  // Sends the job; throws ChannelGone when the page is gone.
  void endJob() override;
  // Nothing is handed on that could send news back.
  void poll() override {}

  std::size_t jobsSent() const { return jobsSent_; }

 private:
  int channel_;
  std::string job_;
  std::size_t jobsSent_ = 0;
};

}  // namespace weather
