// Where a print job ends, seen in a dialogue on the scripted device behind a printing device:
// every wait (a key wait, a pause, the hand-over) ends the job printed before it, before the
// wait shows its screen, and a wait with nothing printed makes no job.
#include "printer/printing_device.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/console.h"
#include "shell/program_flow.h"
#include "shell/scripted_device.h"

namespace weather {
namespace {

// A job as the queue took it, and how many screens the device had shown when it ended.
struct Job {
  std::string text;
  std::size_t framesBefore;
  bool operator==(const Job&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Job& job) {
  return out << "{\"" << job.text << "\", " << job.framesBefore << "}";
}

class RecordingQueue : public PrintQueue {
 public:
  explicit RecordingQueue(const ScriptedDevice& device) : device_(device) {}
  void line(std::string_view cp437Line) override { job_ += std::string(cp437Line) + "\n"; }
  void endJob() override {
    if (!job_.empty()) jobs_.push_back({job_, device_.frames().size()});
    job_.clear();
  }
  void poll() override { ++polls_; }

  const std::vector<Job>& jobs() const { return jobs_; }
  const std::string& unfinished() const { return job_; }
  int polls() const { return polls_; }

 private:
  const ScriptedDevice& device_;
  std::string job_;
  std::vector<Job> jobs_;
  int polls_ = 0;
};

TEST(PrintingDevice, EveryWaitOfADialogueEndsThePrintJobBeforeItsScreen) {
  ScriptedDevice shown;
  RecordingQueue queue(shown);
  PrintingDevice device(shown, queue);
  shown.type("xy");
  Console console(device, DisplayMode::colour);
  try {
    console.printerLine("CHART");
    console.printerLine();
    waitForKey(console);  // typed ahead: no wait for the user, a wait all the same
    console.printerLine("ROW 1");
    console.printerLine("ROW 2");
    pause(console, 3);
    waitForKey(console);  // nothing printed since the pause: no job
    console.printerLine("THE END");
    console.printText("Printed.");
    handOffToMenu(console, "BACK TO THE MENU", LeadIn::twoEmptyLines());
  } catch (const ProgramSwitch& to) {
    EXPECT_EQ(to.name, kMenuName);
  }

  // Frames: the first key wait, the pause, the second key wait, the hand-over.
  ASSERT_EQ(shown.frames().size(), 4u);
  EXPECT_EQ(queue.jobs(),
            (std::vector<Job>{{"CHART\n\n", 0}, {"ROW 1\nROW 2\n", 1}, {"THE END\n", 3}}));
  EXPECT_EQ(queue.unfinished(), "");
  // The lines went to the queue, not to the device behind it.
  EXPECT_TRUE(shown.printed().empty());
  EXPECT_GE(queue.polls(), 4);
}

// A key that is only looked for is no wait: the job goes on.
TEST(PrintingDevice, LookingForAKeyIsNoWait) {
  ScriptedDevice shown;
  RecordingQueue queue(shown);
  PrintingDevice device(shown, queue);
  shown.type("k");
  device.printerLine("HALF");
  EXPECT_EQ(device.pollKey(), "k");
  device.printerLine("WHOLE");
  EXPECT_TRUE(queue.jobs().empty());
  device.present(Screen{});
  EXPECT_EQ(queue.jobs(), (std::vector<Job>{{"HALF\nWHOLE\n", 0}}));
}

// Without a printing device in front, a printer line is refused loudly, never dropped.
TEST(PrintingDevice, ADeviceWithoutAPrinterRefusesPrinterLines) {
  struct Shown : Device {
    Key pollKey() override { return {}; }
    Key waitKey(const Screen&) override { return {}; }
    void pause(const Screen&, long) override {}
    void present(const Screen&) override {}
    void beep() override {}
  } shown;
  EXPECT_THROW(shown.printerLine("LOST?"), std::logic_error);
  ScriptedDevice scripted;
  RecordingQueue queue(scripted);
  PrintingDevice device(shown, queue);
  device.printerLine("KEPT");
  device.present(Screen{});
  EXPECT_EQ(queue.jobs(), (std::vector<Job>{{"KEPT\n", 0}}));
}

}  // namespace
}  // namespace weather
