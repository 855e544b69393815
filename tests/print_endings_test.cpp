// A printed chart survives every way the suite can end: the real binary prints the wind-chill
// chart in a pseudo-terminal to a stand-in lp that refuses it or hangs, and is then ended by a
// key, a signal or the terminal closing, or killed outright. Each time the whole paper copy must
// be in the fallback file, no lp may be left running, and the terminal must be given back.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/e2e.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace weather::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kDeviceQuestion = "DO YOU WANT IT ON THE SCREEN OR PRINTER (S/P)";
constexpr std::string_view kAgainQuestion = "DO YOU WANT TO DO IT AGAIN (Y/N)";

const std::string kPaper = readFile(WEATHER_SOURCE_DIR "/charts/testdata/coldchart.paper");

// A session's surroundings: its folder (where the fallback file goes), its home (where the
// journal goes), and a folder on PATH holding the stand-in lp.
struct Desk {
  TempDir dir;
  Desk() {
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "bin");
  }
  std::string fallback() const { return dir / "work/weather-printout.txt"; }
  std::string journal() const { return dir / "home/.local/state/weather"; }
  // Installs an lp that runs `body`; it notes its process id first.
  void lp(std::string_view body) const {
    const std::string path = dir / "bin/lp";
    std::ofstream(path) << "#!/bin/sh\necho $$ > " << (dir / "lp.pid") << "\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }
  pid_t lpPid() const {
    const std::string text = readFile(dir / "lp.pid");
    return text.empty() ? -1 : std::stoi(text);
  }
  PtyOptions options(std::string_view argv0) const {
    PtyOptions options;
    options.program = std::string(WEATHER_BIN_DIR) + "/" + std::string(argv0);
    options.argv0 = std::string(argv0);
    options.directory = dir / "work";
    options.environment = {{"WEATHER_DISPLAY_MODE", "C"},
                           {"WEATHER_PAUSE_STEP_US", "0"},
                           {"HOME", dir / "home"},
                           {"XDG_STATE_HOME", ""},
                           {"PATH", dir / "bin" + ":/usr/bin:/bin"}};
    // Wide, so that what the suite says at its end stands on one row.
    options.columns = 300;
    return options;
  }
  std::size_t journalJobs() const {
    std::size_t count = 0;
    if (!fs::exists(journal())) return 0;
    for (const auto& entry : fs::directory_iterator(journal())) {
      count += entry.path().extension() == ".job";
    }
    return count;
  }
};

// Prints the chart and waits at the question that follows; the job is with lp by then.
void printChart(PtyTerminal& terminal, const Desk& desk) {
  ASSERT_TRUE(terminal.waitForText(kDeviceQuestion, kWait)) << terminal.describe();
  terminal.send("p");
  ASSERT_TRUE(terminal.waitForText(kAgainQuestion, kWait)) << terminal.describe();
  const auto deadline = PtyClock::now() + kWait;
  while (desk.lpPid() < 0 && PtyClock::now() < deadline) terminal.drain(10ms);
  ASSERT_GT(desk.lpPid(), 0) << "lp never started";
}

bool processGroupGone(pid_t group) {
  const auto deadline = PtyClock::now() + 5s;
  while (::kill(-group, 0) == 0 && PtyClock::now() < deadline) ::usleep(10'000);
  return ::kill(-group, 0) != 0;
}

struct Ending {
  const char* name;
  std::string_view key;  // typed; else `signal` is sent; else the terminal is closed
  int signal;
};

TEST(PrintEndings, AJobLpRefusedIsInTheFallbackFileHoweverTheSuiteEnds) {
  const Ending endings[] = {
      {"q at the menu", "nq", 0}, {"Ctrl-C", "\x03", SIGINT}, {"Ctrl-\\", "\x1c", SIGQUIT},
      {"SIGTERM", "", SIGTERM},   {"SIGHUP", "", SIGHUP},     {"terminal closed", "", 0},
      {"SIGUSR1", "", SIGUSR1},   {"SIGXFSZ", "", SIGXFSZ},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    Desk desk;
    desk.lp("cat >/dev/null\necho 'lp: Error - No default destination.' >&2\nexit 1\n");
    PtyTerminal terminal(desk.options("coldchart"));
    printChart(terminal, desk);
    terminal.end(ending.key, ending.signal);
    ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
    EXPECT_TRUE(readFile(desk.fallback()) == kPaper) << "the fallback file is not the chart";
    EXPECT_EQ(desk.journalJobs(), 0u);
    if (ending.signal != 0) {
      EXPECT_EQ(terminal.exit().signal, ending.signal);
    }
    if (ending.key.empty() && ending.signal == 0) continue;  // nothing left to look at
    expectTerminalGivenBack(terminal);
    EXPECT_TRUE(terminal.screen().contains(
        "coldchart: the printer could not take 1 print job (lp: Error - No default "
        "destination.); it is in " +
        desk.fallback()))
        << terminal.describe();
  }
}

TEST(PrintEndings, AHungLpIsEndedAndItsJobKept) {
  struct Case {
    const char* name;
    Ending first;
    bool again;  // Ctrl-C once more while the suite waits for lp
    std::chrono::milliseconds within;
  };
  // The bound for a closed terminal is 1 s, and a second Ctrl-C ends the wait at once; the rest
  // is slack for a loaded machine.
  const Case cases[] = {
      {"SIGHUP", {"SIGHUP", "", SIGHUP}, false, 4s},
      {"terminal closed", {"terminal closed", "", 0}, false, 4s},
      {"Ctrl-C twice", {"Ctrl-C", "\x03", SIGINT}, true, 3s},
      {"q, then Ctrl-C", {"q", "nq", 0}, true, 3s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    desk.lp("exec sleep 600\n");
    PtyTerminal terminal(desk.options("coldchart"));
    printChart(terminal, desk);
    const pid_t lp = desk.lpPid();
    terminal.end(c.first.key, c.first.signal);
    if (c.again) {
      ASSERT_TRUE(terminal.waitForText("waiting up to 5 s for the printer", kWait))
          << terminal.describe();
      terminal.send("\x03");
    }
    const auto told = PtyClock::now();
    ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(terminal.exit().when - told);
    std::printf("%s: ended %lld ms after it was told\n", c.name,
                static_cast<long long>(took.count()));
    EXPECT_LT(took, c.within);
    EXPECT_TRUE(readFile(desk.fallback()) == kPaper) << "the fallback file is not the chart";
    EXPECT_TRUE(processGroupGone(lp)) << "lp outlived the suite";
    if (c.first.signal != 0) {
      EXPECT_EQ(terminal.exit().signal, c.first.signal);
    }
  }
}

TEST(PrintEndings, ASessionKilledOutrightLeavesItsJobForTheNextStartWhichSaysSoOnce) {
  Desk desk;
  desk.lp("exec sleep 600\n");
  {
    PtyTerminal terminal(desk.options("coldchart"));
    printChart(terminal, desk);
    ::kill(terminal.pid(), SIGKILL);
    ASSERT_TRUE(terminal.waitForExit(kWait));
  }
  ::kill(-desk.lpPid(), SIGKILL);  // what a killed session could not end
  EXPECT_EQ(desk.journalJobs(), 1u);
  EXPECT_FALSE(fs::exists(desk.fallback()));

  const std::string said =
      "weather: 1 print job left by a session that ended without warning is "
      "now in " +
      desk.fallback();
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    PtyTerminal terminal(desk.options("weather"));
    ASSERT_NO_FATAL_FAILURE(leaveFromTheMenu(terminal));
    EXPECT_EQ(terminal.screen().contains(said), start == 1) << terminal.describe();
  }
  EXPECT_TRUE(readFile(desk.fallback()) == kPaper) << "the fallback file is not the chart";
  EXPECT_EQ(desk.journalJobs(), 0u);
}

TEST(PrintEndings, AJobTheJournalCannotKeepIsInTheFallbackFileFromTheStart) {
  struct Case {
    const char* name;
    std::string_view lp;
    bool killed;  // else left from the menu
  };
  const Case cases[] = {
      {"killed while lp holds it", "exec sleep 600\n", true},
      {"refused by lp, then q", "cat >/dev/null\nexit 1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    fs::create_directories(desk.dir / "home/.local/state");
    std::ofstream(desk.journal()) << "a file where the journal's folder would be\n";
    desk.lp(c.lp);
    PtyTerminal terminal(desk.options("coldchart"));
    printChart(terminal, desk);
    if (c.killed) {
      ::kill(terminal.pid(), SIGKILL);
      ASSERT_TRUE(terminal.waitForExit(kWait));
      ::kill(-desk.lpPid(), SIGKILL);
    } else {
      terminal.end("nq", 0);
      ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
      EXPECT_TRUE(terminal.screen().contains(
          "coldchart: the journal could not keep 1 print job (" + desk.journal() +
          " is not a folder), so it was put in " + desk.fallback() + " at once"))
          << terminal.describe();
      EXPECT_TRUE(
          terminal.screen().contains("coldchart: the printer could not take 1 print job "
                                     "(lp ended with status 1); it is in " +
                                     desk.fallback()))
          << terminal.describe();
    }
    EXPECT_TRUE(readFile(desk.fallback()) == kPaper) << "the fallback file is not the chart once";
  }
}

TEST(PrintEndings, NothingInTheJournalHoldsTheStartAndWhatIsNoJobOfTheSuitesStays) {
  Desk desk;
  fs::create_directories(desk.journal());
  fs::permissions(desk.journal(), fs::perms::owner_all);
  ASSERT_EQ(::mkfifo((desk.journal() + "/x.lock").c_str(), 0600), 0);
  const std::string foreign = desk.journal() + "/0000000000000001-1.00000000.job";
  std::ofstream(foreign) << "NO JOB OF THE SUITE'S\n";

  PtyTerminal terminal(desk.options("weather"));
  ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
  EXPECT_TRUE(terminal.exit().exited && terminal.exit().code == 0) << terminal.exit().describe();
  EXPECT_TRUE(terminal.screen().contains("weather: 1 file in " + desk.journal() +
                                         " is named like a print job but is none the suite "
                                         "wrote; it was left where it is"))
      << terminal.describe();
  EXPECT_EQ(readFile(foreign), "NO JOB OF THE SUITE'S\n");
  EXPECT_FALSE(fs::exists(desk.fallback()));
}

}  // namespace
}  // namespace weather::testing
