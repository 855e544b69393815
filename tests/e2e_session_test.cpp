// The suite as a whole, the real binary in a pseudo-terminal: monochrome from the menu and back,
// no terminal at all, terminal types without colours, and terminfo entries that lack a
// capability or its undo, or cannot move the cursor.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/e2e.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace weather::testing {
namespace {

using namespace std::chrono_literals;

void expectGreyOnBlack(const TermScreen& screen, int width) {
  for (int row = 1; row <= screen.rows; ++row) {
    EXPECT_EQ(colourFaults(screen, row, width, kGrey), "") << "row " << row;
  }
}

TEST(E2eSession, MonochromeFromMenuThroughQuickcastAndBackShowsOnlyGreyOnBlack) {
  PtyTerminal terminal(suite("weather", "M", "0"));
  ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
  expectGreyOnBlack(terminal.screen(), 80);

  terminal.send("5");
  ASSERT_TRUE(terminal.waitForText(kContinuePrompt, kWait)) << terminal.describe();
  expectGreyOnBlack(terminal.screen(), 40);
  terminal.send("\r");
  ASSERT_TRUE(terminal.waitForText("IS THE SUN SHINING (Y/N)?", kWait)) << terminal.describe();
  expectGreyOnBlack(terminal.screen(), 40);
  terminal.send("YYYYYY");
  ASSERT_TRUE(terminal.waitUntil([&] { return outlookShown(terminal, 10); }, kWait))
      << terminal.describe();
  expectGreyOnBlack(terminal.screen(), 40);
  terminal.send("\r");
  ASSERT_TRUE(terminal.waitForRow(20, kContinuePrompt, kWait)) << terminal.describe();
  expectGreyOnBlack(terminal.screen(), 40);
  terminal.send("\r");
  ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
  expectGreyOnBlack(terminal.screen(), 80);

  ASSERT_NO_FATAL_FAILURE(leaveFromTheMenu(terminal));

  // Every colour ever sent, also in frames no wait above saw (the closing line, the hand-over).
  const SgrColours sent = sgrColours(terminal.output());
  EXPECT_EQ(sent.foreground, std::set<int>{37});
  EXPECT_EQ(sent.background, std::set<int>{40});
  EXPECT_TRUE(sent.other.empty());
}

// Runs a program of the suite with standard input from /dev/null and its output into pipes.
struct PlainRun {
  int status = -1;
  std::string out;
  std::string err;
};

PlainRun runWithoutTerminal(std::string_view argv0) {
  PlainRun run;
  // Its status is waited for, which an inherited "ignore SIGCHLD" would make impossible.
  ::signal(SIGCHLD, SIG_DFL);
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  const std::string path = binary(argv0);
  std::string name(argv0);
  char* argv[] = {name.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned == 0) {
    // Both pipes are read to their end, which comes when the program is gone.
    const auto deadline = PtyClock::now() + kWait;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    while ((fds[0].fd >= 0 || fds[1].fd >= 0) && PtyClock::now() < deadline) {
      if (::poll(fds, 2, 100) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
        if (count > 0) {
          into[i]->append(buffer, static_cast<std::size_t>(count));
        } else {
          fds[i].fd = -1;
        }
      }
    }
    if (fds[0].fd >= 0 || fds[1].fd >= 0) ::kill(pid, SIGKILL);
    ::waitpid(pid, &run.status, 0);
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  return run;
}

TEST(E2eSession, WithoutATerminalSaysSoOnOneLineAndEndsWithStatus2) {
  for (std::string_view name : {"weather", "quickcast"}) {
    SCOPED_TRACE(name);
    const PlainRun run = runWithoutTerminal(name);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(name)) << run.err;
    EXPECT_NE(run.err.find("needs a terminal"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

// Terminal types without colours get no colour code through a whole quickcast session, and
// still a picture: the outlook's text is all there.
TEST(E2eSession, TerminalsWithoutColoursGetNoColourCodes) {
  for (const char* term : {"vt100", "xterm-mono"}) {
    SCOPED_TRACE(term);
    PtyOptions options = suite("quickcast", "C", "0");
    options.environment.emplace_back("TERM", term);
    PtyTerminal terminal(options);
    ASSERT_TRUE(terminal.waitForText(kContinuePrompt, kWait)) << terminal.describe();
    terminal.send("\rYyYNYn");
    ASSERT_TRUE(terminal.waitUntil([&] { return outlookShown(terminal, 10); }, kWait))
        << terminal.describe();
    const SgrColours sent = sgrColours(terminal.output());
    EXPECT_TRUE(sent.foreground.empty()) << *sent.foreground.begin();
    EXPECT_TRUE(sent.background.empty()) << *sent.background.begin();
    for (int code : sent.other) EXPECT_TRUE(code == 1 || code == 7) << code;
  }
}

// Only what the terminal's entry lists is sent: vt100 has no alternate screen and cannot hide
// its cursor, so the suite sends neither and clears its screen on the way out instead.
TEST(E2eSession, SendsOnlyTheCapabilitiesTheTerminalHas) {
  struct Case {
    const char* term;
    bool altScreen;
    bool hidesCursor;
  };
  for (const Case& c : {Case{"xterm-256color", true, true}, Case{"vt100", false, false}}) {
    SCOPED_TRACE(c.term);
    PtyOptions options = suite("weather", "C", "0");
    options.environment.emplace_back("TERM", c.term);
    PtyTerminal terminal(options);
    ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
    terminal.send("q");
    ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
    EXPECT_EQ(terminal.output().find("\x1b[?1049h") != std::string::npos, c.altScreen);
    EXPECT_EQ(terminal.output().find("\x1b[?25l") != std::string::npos, c.hidesCursor);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(terminal.rowText(row), "") << row;
    EXPECT_TRUE(sameMode(terminal.mode(), terminal.originalMode()));
  }
}

// Terminfo entries that can make a change but not undo it, compiled with tic into a private
// folder: the suite leaves such a change alone, so the terminal is given back whole however the
// suite ends.
TEST(E2eSession, AnEntryLackingAnUndoIsGivenBackWhole) {
  TempDir folder;
  const std::string source = folder / "entries.src";
  {
    std::ofstream entries(source);
    entries << "weather-no-rmcup|xterm that can enter the alternate screen but not leave it,\n"
               "\trmcup@, use=xterm-256color,\n"
               // Without the alternate screen too: some terminals show the cursor again when
               // it is left, which would hide the fault.
               "weather-no-cnorm|xterm that can hide the cursor but not show it again,\n"
               "\tcnorm@, smcup@, rmcup@, use=xterm-256color,\n"
               "weather-no-smcup|xterm that can leave the alternate screen but not enter it,\n"
               "\tsmcup@, use=xterm-256color,\n";
  }
  const std::string compile = "tic -o '" + (folder / "terminfo") + "' '" + source + "' 2>&1";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  struct Ending {
    std::string_view key;
    int signal;
  };
  struct Entry {
    const char* term;
    bool altScreen;  // the alternate screen is used
  };
  for (const Entry& entry : {Entry{"weather-no-rmcup", false}, Entry{"weather-no-cnorm", false},
                             Entry{"weather-no-smcup", false}}) {
    for (const Ending& ending : {Ending{"q", 0}, Ending{"", SIGTERM}}) {
      const char* term = entry.term;
      SCOPED_TRACE(std::string(term) + (ending.signal ? " SIGTERM" : " q"));
      PtyOptions options = suite("weather", "C", "0");
      options.environment.emplace_back("TERM", term);
      options.environment.emplace_back("TERMINFO", folder / "terminfo");
      PtyTerminal terminal(options);
      ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
      terminal.end(ending.key, ending.signal);
      ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
      expectTerminalGivenBack(terminal);
      EXPECT_EQ(terminal.output().find("\x1b[?1049") != std::string::npos, entry.altScreen);
    }
  }
}

// A terminal that cannot move its cursor is refused before anything is written to it.
TEST(E2eSession, ATerminalWithoutCursorMovesIsRefusedInOneLineNamingTerm) {
  struct Case {
    const char* term;
    const char* said;
  };
  for (const Case& c : {Case{"dumb", "TERM=dumb"}, Case{"", "TERM is not set"},
                        Case{"no-such-terminal", "TERM=no-such-terminal"}}) {
    SCOPED_TRACE(c.term);
    PtyOptions options = suite("weather", "C", "0");
    options.environment.emplace_back("TERM", c.term);
    options.columns = 200;  // the line is longer than 80 columns
    PtyTerminal terminal(options);
    ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
    EXPECT_TRUE(terminal.exit().exited && terminal.exit().code == 2) << terminal.exit().describe();
    EXPECT_EQ(terminal.rowText(1).rfind("weather: the terminal cannot be used (", 0), 0u)
        << terminal.describe();
    EXPECT_NE(terminal.rowText(1).find(c.said), std::string::npos) << terminal.describe();
    EXPECT_EQ(terminal.rowText(2), "");
    EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos) << "escape sequences were sent";
    expectTerminalGivenBack(terminal);
  }
}

}  // namespace
}  // namespace weather::testing
