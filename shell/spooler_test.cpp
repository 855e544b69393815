// The print spooler against stand-ins for lp: small shell scripts in a temporary folder that
// record their job, refuse it, hang, or stop reading. The terminal device's part (a wait ends a
// job) is tested on a pseudo-terminal.
#include "shell/spooler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/screen.h"
#include "tests/support/stand_in_lp.h"
#include "tests/support/temp_dir.h"

namespace weather {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing::readFile;
using testing::recordedJobs;
using testing::recordingLp;
using testing::settingsFor;
using testing::TempDir;
using testing::writeScript;

// The value of "name=value" on a line of `info`.
std::string valueOf(const std::string& info, const std::string& name) {
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(name + "=")) return line.substr(name.size() + 1);
  }
  return "(none)";
}

std::vector<std::string> recordedInfo(const TempDir& dir) {
  std::vector<std::string> infos;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".info") infos.push_back(readFile(entry.path()));
  }
  return infos;
}

TEST(PrintSpooler, AJobReachesLpAsUtf8TextWithALineFeedALine) {
  TempDir dir;
  ::setenv("LPDEST", "chart-room", 1);
  PrintSpooler spooler(settingsFor(recordingLp(dir), dir));
  spooler.line("\xC9\xCD\xBB -20\xF8");  // frame characters and the degree sign
  spooler.line("");
  spooler.line("  COLD  ");
  spooler.finish(5s);
  ::unsetenv("LPDEST");

  EXPECT_EQ(recordedJobs(dir), std::multiset<std::string>{"╔═╗ -20°\n\n  COLD  \n"});
  ASSERT_EQ(recordedInfo(dir).size(), 1u);
  const std::string info = recordedInfo(dir).front();
  EXPECT_EQ(valueOf(info, "args"), "-s -t weather");
  EXPECT_EQ(valueOf(info, "lpdest"), "chart-room");
  // lp leads a session of its own: no controlling terminal to prompt on or be stopped by.
  EXPECT_EQ(valueOf(info, "session"), valueOf(info, "pid"));
  EXPECT_EQ(spooler.report().delivered, 1);
  EXPECT_EQ(spooler.notice(), "");
  EXPECT_FALSE(fs::exists(dir / "weather-printout.txt"));
}

TEST(PrintSpooler, NothingLpSaysReachesTheSuitesOwnOutput) {
  TempDir dir;
  const std::string lp = recordingLp(dir);
  const std::string captured = dir / "captured";
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = ::dup(STDOUT_FILENO);
  const int savedErr = ::dup(STDERR_FILENO);
  const int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(capture, STDOUT_FILENO);
  ::dup2(capture, STDERR_FILENO);
  {
    PrintSpooler spooler(settingsFor(lp, dir));
    spooler.line("A LINE");
    spooler.finish(5s);
  }
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedOut);
  ::close(savedErr);
  ::close(capture);
  EXPECT_EQ(readFile(captured), "");
  EXPECT_EQ(recordedJobs(dir), std::multiset<std::string>{"A LINE\n"});
}

TEST(PrintSpooler, EachEndedJobIsOneSubmissionAndAnEmptyJobIsNone) {
  TempDir dir;
  PrintSpooler spooler(settingsFor(recordingLp(dir), dir));
  spooler.endJob();
  spooler.line("ONE");
  spooler.line("TWO");
  spooler.endJob();
  spooler.endJob();
  spooler.line("THREE");
  spooler.endJob();
  spooler.finish(5s);
  EXPECT_EQ(recordedJobs(dir), (std::multiset<std::string>{"ONE\nTWO\n", "THREE\n"}));
  EXPECT_EQ(spooler.report().delivered, 2);
}

// What lp does wrong, and what the user is told: the job is always in the fallback, whole.
TEST(PrintSpooler, AJobLpCannotTakeGoesWholeToTheFallback) {
  struct Case {
    std::string_view name;
    std::string_view script;  // empty: no lp at all
    std::string_view reason;
  };
  const Case cases[] = {
      {"missing", "", "no-such-lp was not found"},
      {"refusing", "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n",
       "lp: The printer or class does not exist."},
      {"silent refusal", "cat >/dev/null\nexit 3\n", "lp ended with status 3"},
      {"killed", "kill -TERM $$\n", "lp was ended by signal 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string command =
        c.script.empty() ? dir / "no-such-lp" : writeScript(dir, "lp", c.script);
    PrintSpooler spooler(settingsFor(command, dir));
    spooler.line("FIRST");
    spooler.endJob();
    spooler.line("SECOND");
    spooler.finish(5s);
    EXPECT_EQ(readFile(dir / "weather-printout.txt"), "FIRST\nSECOND\n");
    EXPECT_EQ(spooler.report().kept, 2);
    EXPECT_EQ(spooler.report().delivered, 0);
    EXPECT_EQ(spooler.notice(), "the printer could not take 2 print jobs (" +
                                    std::string(c.reason) + "); they are in " +
                                    (dir / "weather-printout.txt"));
  }
}

TEST(PrintSpooler, JobsKeptInTheFallbackStayInTheOrderTheyWerePrinted) {
  TempDir dir;
  // The first job is refused last.
  PrintSpooler spooler(
      settingsFor(writeScript(dir, "lp", "grep -q FIRST && sleep 0.5\nexit 1\n"), dir));
  spooler.line("FIRST");
  spooler.endJob();
  spooler.line("SECOND");
  spooler.endJob();
  spooler.line("THIRD");
  spooler.finish(5s);
  EXPECT_EQ(readFile(dir / "weather-printout.txt"), "FIRST\nSECOND\nTHIRD\n");
}

TEST(PrintSpooler, LpNotOnThePathIsAMissingLp) {
  TempDir dir;
  SpoolerSettings settings = settingsFor("lp", dir);
  settings.searchPath = dir.path();
  PrintSpooler spooler(std::move(settings));
  spooler.line("A LINE");
  spooler.finish(5s);
  EXPECT_EQ(readFile(dir / "weather-printout.txt"), "A LINE\n");
  EXPECT_EQ(spooler.report().reason, "lp was not found");
}

TEST(PrintSpooler, AHangingLpNeverHoldsTheProgramAndIsEndedAtTheBound) {
  TempDir dir;
  const std::string pidFile = dir / "lp.pid";
  PrintSpooler spooler(
      settingsFor(writeScript(dir, "lp", "echo $$ > " + pidFile + "\nsleep 60\n"), dir));
  const auto start = Clock::now();
  spooler.line("STUCK");
  spooler.endJob();
  spooler.poll();
  spooler.line("STUCK AGAIN");
  spooler.endJob();
  spooler.poll();
  // Generous for a loaded machine; a blocked submission would take the sleep's whole minute.
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(spooler.outstanding(), 2u);

  spooler.finish(300ms);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_EQ(spooler.outstanding(), 0u);
  EXPECT_EQ(readFile(dir / "weather-printout.txt"), "STUCK\nSTUCK AGAIN\n");
  EXPECT_EQ(spooler.report().reason, "lp did not finish within 300 ms");
  // The whole of lp's process group is gone, its sleep included (once the system reaped it).
  const std::string pid = readFile(pidFile);
  ASSERT_FALSE(pid.empty());
  const auto reaped = Clock::now() + 5s;
  while (::kill(-std::stoi(pid), 0) == 0 && Clock::now() < reaped) ::usleep(10'000);
  EXPECT_NE(::kill(-std::stoi(pid), 0), 0);
}

TEST(PrintSpooler, AJobLargerThanAPipeReachesASlowLpWhole) {
  TempDir dir;
  const std::string line(79, '#');
  std::string expected;
  PrintSpooler spooler(
      settingsFor(writeScript(dir, "lp", "sleep 2\ncat > " + (dir / "job") + "\n"), dir));
  for (int i = 0; i < 30000; ++i) {  // 2.4 MB: more than even a grown pipe holds
    spooler.line(line);
    expected += line + "\n";
  }
  const auto start = Clock::now();
  spooler.endJob();
  spooler.poll();
  EXPECT_LT(Clock::now() - start, 1s) << "the submission waited for lp to read";
  spooler.finish(20s);
  EXPECT_EQ(spooler.report().delivered, 1);
  EXPECT_TRUE(readFile(dir / "job") == expected);
}

TEST(PrintSpooler, AnLpThatStopsReadingHasNotTakenTheJob) {
  TempDir dir;
  // It reads a little and ends content; the rest of the job cannot have reached the queue.
  PrintSpooler spooler(settingsFor(writeScript(dir, "lp", "head -c 10 >/dev/null\nexit 0\n"), dir));
  const std::string line(79, '#');
  std::string expected;
  for (int i = 0; i < 30000; ++i) {  // more than a grown pipe holds, so lp must read
    spooler.line(line);
    expected += line + "\n";
  }
  spooler.finish(20s);
  EXPECT_EQ(spooler.report().kept, 1);
  EXPECT_EQ(spooler.report().reason, "lp ended before taking the whole job");
  EXPECT_TRUE(readFile(dir / "weather-printout.txt") == expected);
}

TEST(PrintSpooler, ThePrinterFileTakesEveryJobInsteadOfLp) {
  TempDir dir;
  SpoolerSettings settings = settingsFor(recordingLp(dir), dir);
  settings.file = dir / "paper.txt";
  PrintSpooler spooler(settings);
  spooler.line("ONE");
  spooler.endJob();
  spooler.line("TWO");
  spooler.finish(5s);
  EXPECT_EQ(readFile(dir / "paper.txt"), "ONE\nTWO\n");
  EXPECT_TRUE(recordedJobs(dir).empty());
  EXPECT_EQ(spooler.report().delivered, 2);
  EXPECT_EQ(spooler.notice(), "");
}

TEST(PrintSpooler, AFallbackThatCannotBeWrittenGivesWayToTheNext) {
  TempDir dir;
  // A folder that does not exist stands for one that cannot be written, even by root.
  const std::string here = dir / "gone/weather-printout.txt";
  const std::string home = dir / "weather-printout.txt";
  PrintSpooler spooler(SpoolerSettings{.command = dir / "no-such-lp",
                                       .searchPath = std::nullopt,
                                       .file = dir / "gone/paper.txt",
                                       .fallbacks = {here, home},
                                       .journal = std::nullopt});
  spooler.line("KEPT AT HOME");
  spooler.finish(5s);
  EXPECT_EQ(readFile(home), "KEPT AT HOME\n");
  EXPECT_EQ(spooler.report().reason,
            "cannot write " + (dir / "gone/paper.txt") + ": No such file or directory");
  EXPECT_EQ(spooler.report().keptIn, std::vector<std::string>{home});
}

TEST(PrintSpooler, AJobNoFileCanHoldIsReportedLost) {
  TempDir dir;
  const std::string here = dir / "gone/weather-printout.txt";
  const std::string home = dir / "also-gone/weather-printout.txt";
  PrintSpooler spooler(SpoolerSettings{.command = dir / "no-such-lp",
                                       .searchPath = std::nullopt,
                                       .file = {},
                                       .fallbacks = {here, home},
                                       .journal = {}});
  spooler.line("NOWHERE");
  spooler.finish(5s);
  EXPECT_EQ(spooler.report().lost, 1);
  EXPECT_EQ(spooler.notice(),
            "the printer could not take 1 print job (no-such-lp was not found), "
            "and it is lost: " +
                here + " and " + home + " could not be written");
}

// The journal's job entries, each as its text, in the order of their names.
std::vector<std::string> journalJobs(const TempDir& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir / "journal")) return {};
  for (const auto& entry : fs::directory_iterator(dir / "journal")) {
    if (entry.path().extension() == ".job") names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> jobs;
  for (const std::string& name : names) {
    const std::string entry = readFile(name);
    jobs.push_back(std::string(journalJob(entry).value_or("(no whole entry)")));
  }
  return jobs;
}

std::size_t lockFiles(const TempDir& dir) {
  std::size_t count = 0;
  if (!fs::exists(dir / "journal")) return 0;
  for (const auto& entry : fs::directory_iterator(dir / "journal")) {
    if (entry.path().extension() == ".lock") ++count;
  }
  return count;
}

// An lp that takes its job only once the test lets it: the job is with lp and not yet taken.
std::string lpWaitingFor(const TempDir& dir, const std::string& go) {
  return writeScript(
      dir, "lp", "while [ ! -e " + go + " ]; do sleep 0.02; done\ncat > " + (dir / "job") + "\n");
}

TEST(PrintJournal, AJobIsOnTheDiskUntilLpHasTakenIt) {
  TempDir dir;
  {
    PrintSpooler spooler(settingsFor(lpWaitingFor(dir, dir / "go"), dir));
    spooler.line("WIND CHILL");
    spooler.endJob();
    spooler.poll();
    EXPECT_EQ(journalJobs(dir), std::vector<std::string>{"WIND CHILL\n"});
    EXPECT_EQ(lockFiles(dir), 1u);
    std::ofstream(dir / "go").flush();
    spooler.finish(10s);
    EXPECT_EQ(spooler.report().delivered, 1);
    EXPECT_TRUE(journalJobs(dir).empty());
  }
  EXPECT_EQ(readFile(dir / "job"), "WIND CHILL\n");
  EXPECT_EQ(lockFiles(dir), 0u);
  EXPECT_FALSE(fs::exists(dir / "weather-printout.txt"));
  // A session that never prints leaves nothing behind.
  TempDir quiet;
  { PrintSpooler spooler(settingsFor(recordingLp(quiet), quiet)); }
  EXPECT_FALSE(fs::exists(quiet / "journal"));
}

TEST(PrintJournal, AJobNoFileCanTakeIsHeldForALaterStartWhichMovesItOnce) {
  TempDir dir;
  const std::string fallback = dir / "later/weather-printout.txt";
  {
    PrintSpooler spooler(SpoolerSettings{.command = dir / "no-such-lp",
                                         .searchPath = std::nullopt,
                                         .file = {},
                                         .fallbacks = {fallback},
                                         .journal = dir / "journal"});
    spooler.line("FIRST");
    spooler.endJob();
    spooler.line("SECOND");
    spooler.finish(5s);
    EXPECT_EQ(spooler.report().held, 2);
    EXPECT_EQ(spooler.report().lost, 0);
  }
  EXPECT_EQ(journalJobs(dir), (std::vector<std::string>{"FIRST\n", "SECOND\n"}));
  // Still no folder for the fallback: the next start leaves them where they are.
  const Recovery none = recoverJournal(dir / "journal", {fallback});
  EXPECT_EQ(none.left, 2);
  fs::create_directory(dir / "later");
  const Recovery recovery = recoverJournal(dir / "journal", {fallback});
  EXPECT_EQ(recovery.moved, 2);
  EXPECT_EQ(recovery.movedTo, std::vector<std::string>{fallback});
  EXPECT_EQ(readFile(fallback), "FIRST\nSECOND\n");
  EXPECT_TRUE(journalJobs(dir).empty());
  EXPECT_EQ(lockFiles(dir), 0u);
  EXPECT_EQ(recoverJournal(dir / "journal", {fallback}).moved, 0);
}

TEST(PrintJournal, JobsOfASessionKilledOutrightGoToTheFallbackAtTheNextStart) {
  TempDir dir;
  const std::string hungLp = writeScript(dir, "lp", "sleep 60\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t session = ::fork();
  ASSERT_GE(session, 0);
  if (session == 0) {
    PrintSpooler spooler(settingsFor(hungLp, dir));
    spooler.line("KILLED WHILE LP HELD IT");
    spooler.endJob();
    (void)!::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);

  // While the session lives, its jobs are its own.
  EXPECT_EQ(recoverJournal(dir / "journal", {dir / "weather-printout.txt"}).moved, 0);
  // A session that is still writing its lock or a job is left alone too.
  PrintSpooler live(settingsFor(hungLp, dir));
  live.line("ANOTHER SESSION'S JOB");
  live.endJob();

  ::kill(session, SIGKILL);
  ::waitpid(session, nullptr, 0);
  const Recovery recovery = recoverJournal(dir / "journal", {dir / "weather-printout.txt"});
  EXPECT_EQ(recovery.moved, 1);
  EXPECT_EQ(readFile(dir / "weather-printout.txt"), "KILLED WHILE LP HELD IT\n");
  EXPECT_EQ(journalJobs(dir), std::vector<std::string>{"ANOTHER SESSION'S JOB\n"});
  EXPECT_EQ(lockFiles(dir), 1u);
  live.stopOutstanding("the test is over");
}

TEST(PrintSpooler, APrinterFileNobodyReadsNeverHoldsTheProgram) {
  TempDir dir;
  ::mkfifo((dir / "fifo").c_str(), 0600);
  SpoolerSettings settings = settingsFor(dir / "no-such-lp", dir);
  settings.file = dir / "fifo";
  PrintSpooler spooler(settings);
  const auto start = Clock::now();
  spooler.line("TO THE FIFO");
  spooler.endJob();
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(readFile(dir / "weather-printout.txt"), "TO THE FIFO\n");
  EXPECT_EQ(spooler.report().reason, dir / "fifo" + " has no reader");
}

TEST(PrintSpooler, SettingsComeFromThePrinterFileAndTheUsersFolders) {
  TempDir dir;
  const fs::path savedHere = fs::current_path();
  fs::current_path(dir.path());
  const SpoolerSettings settings = spoolerSettingsFor({.printerFile = "paper.txt",
                                                       .searchPath = "/opt/print/bin",
                                                       .home = "/home/forecaster",
                                                       .stateHome = std::nullopt});
  const SpoolerSettings noFile = spoolerSettingsFor({.printerFile = "",
                                                     .searchPath = std::nullopt,
                                                     .home = "/home/forecaster",
                                                     .stateHome = std::nullopt});
  const SpoolerSettings noHome = spoolerSettingsFor(
      {.printerFile = "", .searchPath = std::nullopt, .home = "", .stateHome = std::nullopt});
  fs::current_path(savedHere);

  EXPECT_EQ(settings.command, "lp");
  EXPECT_EQ(settings.searchPath, "/opt/print/bin");
  EXPECT_EQ(settings.journal, "/home/forecaster/.local/state/weather");
  EXPECT_EQ(noHome.journal, std::nullopt);
  EXPECT_EQ(noHome.fallbacks.size(), 1u);
  EXPECT_EQ(settings.file, "paper.txt");
  EXPECT_EQ(noFile.file, "");
  EXPECT_EQ(settings.fallbacks,
            (std::vector<std::string>{(fs::canonical(dir.path()) / "weather-printout.txt").string(),
                                      "/home/forecaster/weather-printout.txt"}));
}

}  // namespace
}  // namespace weather
