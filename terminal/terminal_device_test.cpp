// The terminal device on a pseudo-terminal: what it owes the printer (every wait ends the job
// printed before it).
#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shell/screen.h"
#include "shell/spooler.h"
#include "tests/support/temp_dir.h"

namespace weather {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::readFile;
using testing::TempDir;

// An lp that records each job it takes as job.<pid>.txt.
std::string recordingLp(const TempDir& dir) {
  const std::string path = dir / "lp";
  std::ofstream(path) << "#!/bin/sh\ncat > \"" << dir.path().string() << "/job.$$.tmp\" && mv \""
                      << dir.path().string() << "/job.$$.tmp\" \"" << dir.path().string()
                      << "/job.$$.txt\"\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

std::multiset<std::string> recordedJobs(const TempDir& dir) {
  std::multiset<std::string> jobs;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("job.") && name.ends_with(".txt")) jobs.insert(readFile(entry.path()));
  }
  return jobs;
}

SpoolerSettings settingsFor(const std::string& command, const TempDir& dir) {
  return SpoolerSettings{.command = command,
                         .file = {},
                         .fallbacks = {dir / "weather-printout.txt"},
                         .journal = dir / "journal"};
}

// Every kind of wait ends the job printed before it.
TEST(TerminalPrinting, EveryWaitEndsAPrintJob) {
  TempDir dir;
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  auto drain = [master] {
    char buffer[4096];
    while (::read(master, buffer, sizeof buffer) > 0) {
    }
  };
  {
    PrintSpooler spooler(settingsFor(recordingLp(dir), dir));
    {
      TerminalDevice device(slave, slave, TerminalSettings{.pauseStepMicroseconds = 0}, spooler);
      const Screen screen;
      ASSERT_EQ(::write(master, "kk", 2), 2);  // typed ahead: the key waits return at once
      device.printerLine("BEFORE THE KEY");
      device.printerLine("");
      device.waitKey(screen);
      drain();
      device.printerLine("BEFORE THE PAUSE");
      device.pause(screen, 10);
      drain();
      device.printerLine("BEFORE THE HAND-OVER");
      device.present(screen);
      drain();
      device.waitKey(screen);  // nothing printed: no job
      drain();
      device.printerLine("AT THE END");
    }
    drain();
    spooler.finish(5s);
  }
  ::close(slave);
  ::close(master);
  EXPECT_EQ(recordedJobs(dir),
            (std::multiset<std::string>{"BEFORE THE KEY\n\n", "BEFORE THE PAUSE\n",
                                        "BEFORE THE HAND-OVER\n", "AT THE END\n"}));
}

}  // namespace
}  // namespace weather
