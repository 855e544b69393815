// The rule that a print job is what a program prints between two waits, for any device: the
// printing device stands before the device that shows the screen, takes the printer lines, and
// ends the job before every wait (a key wait, a pause, a present), whether or not that wait has
// to wait at all. So the terminal device, the scripted device and any later one keep the same
// jobs without knowing of printing.
#pragma once

#include <string_view>

#include "shell/device.h"

namespace weather {

// Where the jobs go: the spooler for real use, a recorder in tests, the browser for a web session.
class PrintQueue {
 public:
  virtual ~PrintQueue() = default;
  // One printer line, as code-page-437 bytes, added to the current job.
  virtual void line(std::string_view cp437Line) = 0;
  // Ends the current job and hands it on; an empty job is no job. Never blocks for long.
  virtual void endJob() = 0;
  // Takes the news of jobs handed on earlier. Never blocks.
  virtual void poll() = 0;
};

class PrintingDevice : public Device {
 public:
  // Both outlive the printing device.
  PrintingDevice(Device& shown, PrintQueue& printer) : shown_(shown), printer_(printer) {}

  Key pollKey() override { return shown_.pollKey(); }
  Key waitKey(const Screen& screen) override;
  void pause(const Screen& screen, long steps) override;
  void present(const Screen& screen) override;
  void printerLine(std::string_view line) override { printer_.line(line); }
  void beep() override { shown_.beep(); }

 private:
  // The job ends before anything can keep the program waiting.
  void endJob();

  Device& shown_;
  PrintQueue& printer_;
};

}  // namespace weather
