// Every wait ends the print job first: what was printed since the last wait is submitted before
// the wait can keep the program (and so the job) waiting.
#include "printer/printing_device.h"

namespace weather {

void PrintingDevice::endJob() {
  printer_.endJob();
  printer_.poll();
}

Key PrintingDevice::waitKey(const Screen& screen) {
  endJob();
  return shown_.waitKey(screen);
}

void PrintingDevice::pause(const Screen& screen, long steps) {
  endJob();
  shown_.pause(screen, steps);
}

void PrintingDevice::present(const Screen& screen) {
  endJob();
  shown_.present(screen);
}

}  // namespace weather
