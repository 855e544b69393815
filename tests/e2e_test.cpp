// The real `weather` binary in a pseudo-terminal, read back through a terminal emulator: what a
// user sees cell by cell and colour by colour, what becomes of keys typed ahead or while the
// terminal is too small, and the state the terminal is left in however the suite ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "galeplot/projection.h"
#include "terminal/terminal_device.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace weather::testing {
namespace {

using namespace std::chrono_literals;

// Waits are generous: the sanitized build on a busy two-core machine is slow, and a wait ends as
// soon as its condition holds.
constexpr std::chrono::milliseconds kWait = 10s;
// How soon the suite must be gone once told to end.
constexpr std::chrono::milliseconds kEndWithin = 1s;

// The suite's palette (PC order) as the tests name it; cells are read back in ANSI order and
// turned into PC order with pcColour.
constexpr int kBlack = 0;
constexpr int kGrey = 7;
constexpr int kLightGreen = 10;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;

constexpr std::string_view kContinuePrompt = "<Press ENTER to Continue>";
constexpr std::string_view kSizeNotice = "Please make the terminal at least 40 x 25";

std::string binary(std::string_view name) {
  return std::string(WEATHER_BIN_DIR) + "/" + std::string(name);
}

PtyOptions suite(std::string_view argv0, std::string_view displayMode,
                 std::string_view pauseStepUs) {
  PtyOptions options;
  options.program = binary(argv0);
  options.argv0 = std::string(argv0);
  options.environment = {{"WEATHER_DISPLAY_MODE", std::string(displayMode)},
                         {"WEATHER_PAUSE_STEP_US", std::string(pauseStepUs)}};
  return options;
}

std::string modeText(const termios& mode) {
  char text[96];
  std::snprintf(text, sizeof text, "iflag %#x oflag %#x cflag %#x lflag %#x",
                static_cast<unsigned>(mode.c_iflag), static_cast<unsigned>(mode.c_oflag),
                static_cast<unsigned>(mode.c_cflag), static_cast<unsigned>(mode.c_lflag));
  return text;
}

// The terminal as the user had it before the suite started: its mode, the normal screen, and a
// visible cursor.
void expectTerminalGivenBack(const PtyTerminal& terminal) {
  const termios now = terminal.mode();
  EXPECT_TRUE(sameMode(now, terminal.originalMode()))
      << "mode now: " << modeText(now) << "\nbefore:   " << modeText(terminal.originalMode());
  EXPECT_FALSE(terminal.altScreen()) << terminal.describe();
  EXPECT_TRUE(terminal.cursorVisible()) << terminal.describe();
}

// One row of an expected screen: its text, and the colour (PC order) of every character on it.
struct ExpectedRow {
  int row;
  std::string_view text;
  int fg;
};

// The cells of a row, up to `width`, that do not stand on black or, holding a character, are not
// in `fg` (PC order): each as "column:fg/bg" in PC order, for a failure message.
std::string colourFaults(const TermScreen& screen, int row, int width, int fg) {
  std::string faults;
  for (int column = 1; column <= width; ++column) {
    const TermCell& cell = screen.at(row, column);
    if (pcColour(cell.bg) != kBlack || (!cell.blank() && pcColour(cell.fg) != fg)) {
      faults += " " + std::to_string(column) + ":" + std::to_string(pcColour(cell.fg)) + "/" +
                std::to_string(pcColour(cell.bg));
    }
  }
  return faults;
}

// Compares the 40-column screen cell by cell: the listed rows hold their text in their colour,
// every other row is empty, every cell stands on black, and nothing is drawn right of column 40.
void expectQuickcastScreen(const TermScreen& screen, const std::vector<ExpectedRow>& rows) {
  for (int row = 1; row <= 25; ++row) {
    std::string_view text;
    int fg = -1;
    for (const ExpectedRow& expected : rows) {
      if (expected.row == row) {
        text = expected.text;
        fg = expected.fg;
      }
    }
    EXPECT_EQ(screen.rowText(row), text) << "row " << row << "\n" << screen.picture();
    EXPECT_EQ(colourFaults(screen, row, 40, fg), "") << "row " << row;
  }
}

// The outlook for the answers Y, y, Y, N, Y, n: a lower-case "y" is no yes.
const std::vector<ExpectedRow> kOutlookYyYNYn{
    {2, " ** PEBBLEWICK WEATHER FORECASTER **", kLightGreen},
    {3, "---------------------------------------", kLightGreen},
    {4, "THE OUTLOOK FOR THE REST OF THE DAY IS", kYellow},
    {5, "SUNNY  PERIODS, WINDS  SLOWLY DECREASING", kYellow},
    {6, ",", kYellow},
    {7, "CHANCE OF RAIN;", kYellow},
    {8, "CHANCE OF THUNDERSTORMS LATER.", kYellow},
    {10, "       <Press ENTER to Continue>", kLightRed},
};

bool outlookShown(const PtyTerminal& terminal, int promptRow) {
  const TermScreen screen = terminal.screen();
  return screen.rowText(4).find("THE OUTLOOK") != std::string::npos &&
         screen.rowText(promptRow).find(kContinuePrompt) != std::string::npos;
}

TEST(E2eQuickcast, OutlookInColourThenMenuThenLeaveWithTheTerminalAsItWas) {
  PtyTerminal terminal(suite("quickcast", "C", "0"));
  ASSERT_TRUE(terminal.waitForText(kContinuePrompt, kWait)) << terminal.describe();
  EXPECT_TRUE(terminal.altScreen());
  terminal.send("\r");

  const std::pair<std::string_view, std::string_view> questions[] = {
      {"IS THE SUN SHINING (Y/N)?", "Y"},        {"LOOK LIKE STAYING THAT WAY (Y/N)?", "y"},
      {"IS THERE A WIND (Y/N)?", "Y"},           {"IS IT GETTING STRONGER (Y/N)?", "N"},
      {"DOES IT LOOK LIKE RAINING (Y/N)?", "Y"}, {"CAN YOU HEAR THUNDER (Y/N)?", "n"},
  };
  for (const auto& [question, answer] : questions) {
    ASSERT_TRUE(terminal.waitForText(question, kWait)) << terminal.describe();
    terminal.send(answer);
  }
  ASSERT_TRUE(terminal.waitUntil([&] { return outlookShown(terminal, 10); }, kWait))
      << terminal.describe();
  expectQuickcastScreen(terminal.screen(), kOutlookYyYNYn);

  terminal.send("\r");
  ASSERT_TRUE(terminal.waitForRow(20, kContinuePrompt, kWait)) << terminal.describe();
  EXPECT_EQ(terminal.rowText(18), "MAY THE FORCE BE WITH YOU !");
  terminal.mark();
  terminal.send("\r");
  ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
  EXPECT_NE(terminal.output().find("LOADING MAIN MENU, PLEASE WAIT !", terminal.markedAt()),
            std::string::npos)
      << "the closing line is drawn before the menu";
  EXPECT_EQ(terminal.rowText(3), "                             THE WEATHER SUITE");

  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
  EXPECT_TRUE(terminal.exit().exited && terminal.exit().code == 0) << terminal.exit().describe();
  expectTerminalGivenBack(terminal);
}

TEST(E2eQuickcast, KeysTypedDuringAPauseAnswerTheQuestions) {
  // 999 steps of 2 ms: the title stands for about two seconds before the continue prompt.
  PtyTerminal terminal(suite("quickcast", "C", "2000"));
  ASSERT_TRUE(terminal.waitForRow(3, "PEBBLEWICK WEATHER FORECASTER", kWait))
      << terminal.describe();
  // The title is quickcast's first frame; its pause has just begun.
  const auto titleShown = terminal.arrival(terminal.frameEnds().front());
  terminal.send("\rNYNYNY");
  ASSERT_LT(PtyClock::now() - titleShown, 1500ms) << "the keys were not typed during the pause";

  // The pauses still to come add up to about ten seconds.
  ASSERT_TRUE(terminal.waitUntil([&] { return outlookShown(terminal, 11); }, kWait + 20s))
      << terminal.describe();
  // A line that fills the row to its edge is followed by an empty row.
  expectQuickcastScreen(terminal.screen(),
                        {
                            {2, " ** PEBBLEWICK WEATHER FORECASTER **", kLightGreen},
                            {3, "---------------------------------------", kLightGreen},
                            {4, "THE OUTLOOK FOR THE REST OF THE DAY IS", kYellow},
                            {5, "CLOUDY ALL DAY, LIGHT WINDS INCREASING,", kYellow},
                            {7, "CHANCE OF RAIN LESS THAN 10%;", kYellow},
                            {8, "THUNDERSTORMS AND HIGH WINDS APPROACHING", kYellow},
                            {9, ".", kYellow},
                            {11, "       <Press ENTER to Continue>", kLightRed},
                        });
}

// How a run is told to end: a key the terminal turns into a signal for the foreground job, a
// signal sent to the program, or the terminal going away.
struct Ending {
  const char* name;
  std::string_view key;
  int signal;    // sent to the program, when no key is typed
  int endsWith;  // the signal the program ends by; 0 when the terminal is closed
};

// Where the run stands when told: waiting for a key, or in the middle of a pause.
struct Phase {
  const char* name;
  const char* pauseStepUs;  // one second a step makes the title's pause outlast any test
  std::string_view shown;
  bool atPrompt;
};

constexpr Phase kPhases[] = {
    {"at a prompt", "0", kContinuePrompt, true},
    {"in a pause", "1000000", "PEBBLEWICK", false},
};

TEST(E2eQuickcast, EndsAtOnceWithTheTerminalGivenBack) {
  const Ending endings[] = {
      {"Ctrl-C", "\x03", 0, SIGINT},
      {"Ctrl-\\", "\x1c", 0, SIGQUIT},
      {"SIGTERM", "", SIGTERM, SIGTERM},
      {"SIGHUP", "", SIGHUP, SIGHUP},
      {"terminal closed", "", 0, 0},
      // Every other signal whose default ends a process, a file size limit's among them.
      {"SIGUSR1", "", SIGUSR1, SIGUSR1},
      {"SIGUSR2", "", SIGUSR2, SIGUSR2},
      {"SIGALRM", "", SIGALRM, SIGALRM},
      {"SIGXCPU", "", SIGXCPU, SIGXCPU},
      {"SIGXFSZ", "", SIGXFSZ, SIGXFSZ},
      {"SIGVTALRM", "", SIGVTALRM, SIGVTALRM},
      {"SIGPROF", "", SIGPROF, SIGPROF},
      {"SIGPWR", "", SIGPWR, SIGPWR},
      {"a real-time signal", "", SIGRTMIN + 3, SIGRTMIN + 3},
  };
  for (const Ending& ending : endings) {
    for (const Phase& phase : kPhases) {
      SCOPED_TRACE(std::string(ending.name) + " " + phase.name);
      PtyTerminal terminal(suite("quickcast", "C", phase.pauseStepUs));
      ASSERT_TRUE(terminal.waitForText(phase.shown, kWait)) << terminal.describe();
      const auto told = PtyClock::now();
      terminal.end(ending.key, ending.signal);
      ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
      const PtyExit& exit = terminal.exit();
      EXPECT_LT(exit.when - told, kEndWithin) << exit.describe();
      if (ending.endsWith == 0) {
        // Nothing is left to restore; the suite must only end, and not by a crash.
        EXPECT_TRUE(exit.exited || exit.signal == SIGHUP) << exit.describe();
        continue;
      }
      EXPECT_EQ(exit.signal, ending.endsWith) << exit.describe();
      expectTerminalGivenBack(terminal);
    }
  }
}

TEST(E2eQuickcast, SuspendedWithTheTerminalGivenBackAndRedrawnOnReturn) {
  for (const Phase& phase : kPhases) {
    SCOPED_TRACE(phase.name);
    PtyTerminal terminal(suite("quickcast", "C", phase.pauseStepUs));
    ASSERT_TRUE(terminal.waitForText(phase.shown, kWait)) << terminal.describe();
    const TermScreen before = terminal.screen();
    const termios raw = terminal.mode();

    terminal.send("\x1a");  // Ctrl-Z: SIGTSTP for the foreground job
    ASSERT_TRUE(terminal.waitForStop(kWait)) << terminal.describe();
    ASSERT_TRUE(terminal.waitUntil([&] { return !terminal.altScreen(); }, kWait))
        << terminal.describe();
    expectTerminalGivenBack(terminal);

    terminal.mark();
    terminal.signal(SIGCONT);
    ASSERT_TRUE(terminal.waitForContinue(kWait)) << terminal.describe();
    // Drawn again in full: a frame after the return, and the same screen as before.
    EXPECT_TRUE(terminal.waitUntil(
        [&] {
          return !terminal.frameEnds().empty() &&
                 terminal.frameEnds().back() > terminal.markedAt() && terminal.screen() == before;
        },
        kWait))
        << "before:\n"
        << before.picture() << "now:\n"
        << terminal.describe();
    EXPECT_TRUE(sameMode(terminal.mode(), raw)) << modeText(terminal.mode());
    if (phase.atPrompt) {
      terminal.send("\r");
      EXPECT_TRUE(terminal.waitForText("PLEASE ANSWER THE FOLLOWING QUESTIONS:", kWait))
          << terminal.describe();
    }
  }
}

TEST(E2eQuickcast, ATooSmallTerminalShowsANoticeAndLosesNoKeys) {
  PtyTerminal terminal(suite("quickcast", "C", "0"));
  ASSERT_TRUE(terminal.waitForText(kContinuePrompt, kWait)) << terminal.describe();
  const TermScreen before = terminal.screen();

  terminal.resize(20, 60);
  ASSERT_TRUE(terminal.waitForText(kSizeNotice, kWait)) << terminal.describe();
  terminal.resize(25, 80);
  EXPECT_TRUE(terminal.waitForScreen(before, kWait)) << "before:\n"
                                                     << before.picture() << "now:\n"
                                                     << terminal.describe();

  // Everything typed while the notice stands is kept, in order, for when the screen fits.
  terminal.resize(20, 60);
  ASSERT_TRUE(terminal.waitForText(kSizeNotice, kWait)) << terminal.describe();
  terminal.send("\rYyYNYn");
  terminal.drain(100ms);
  EXPECT_TRUE(terminal.screen().contains(kSizeNotice)) << terminal.describe();
  terminal.resize(25, 80);
  ASSERT_TRUE(terminal.waitUntil([&] { return outlookShown(terminal, 10); }, kWait))
      << terminal.describe();
  expectQuickcastScreen(terminal.screen(), kOutlookYyYNYn);
}

// Every foreground and background colour set by the bytes sent, as SGR codes.
struct SgrColours {
  std::set<int> foreground;
  std::set<int> background;
  std::set<int> other;  // bold, extended colours and every other attribute
};

SgrColours sgrColours(std::string_view bytes) {
  SgrColours found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::string_view parameters = bytes.substr(at + 2, end - at - 2);
    while (!parameters.empty()) {
      const std::size_t semicolon = std::min(parameters.find(';'), parameters.size());
      const int code = std::atoi(std::string(parameters.substr(0, semicolon)).c_str());
      parameters.remove_prefix(std::min(semicolon + 1, parameters.size()));
      if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        found.foreground.insert(code);
      } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
        found.background.insert(code);
      } else if (code != 0) {
        found.other.insert(code);
      }
    }
  }
  return found;
}

void expectGreyOnBlack(const TermScreen& screen, int width) {
  for (int row = 1; row <= screen.rows; ++row) {
    EXPECT_EQ(colourFaults(screen, row, width, kGrey), "") << "row " << row;
  }
}

TEST(E2eSession, MonochromeFromMenuThroughQuickcastAndBackShowsOnlyGreyOnBlack) {
  PtyTerminal terminal(suite("weather", "M", "0"));
  ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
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
  ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
  expectGreyOnBlack(terminal.screen(), 80);

  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
  EXPECT_TRUE(terminal.exit().exited && terminal.exit().code == 0) << terminal.exit().describe();
  expectTerminalGivenBack(terminal);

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
    ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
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
      ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait))
          << terminal.describe();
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

// skyjudge through the menu: the title, the date, one forecast with a refused pressure, the
// summary after its pause, and quitting back to the menu.
// In a locale whose character set is not UTF-8 no byte above ASCII reaches the terminal, and
// skyjudge's double frames still draw as lines, through the terminal's line-drawing set.
TEST(E2eSkyjudge, TheTitleInTheCLocaleSendsOnlyAsciiAndDrawsItsFramesAsLines) {
  PtyOptions options = suite("skyjudge", "C", "0");
  options.environment.emplace_back("LC_ALL", "C");
  PtyTerminal terminal(options);
  ASSERT_TRUE(terminal.waitForRow(23, "      Press space bar to continue", kWait))
      << terminal.describe();
  for (char byte : terminal.output()) {
    ASSERT_LT(static_cast<unsigned char>(byte), 0x80u) << terminal.describe();
  }
  EXPECT_NE(terminal.output().find("\x1b(0"), std::string::npos) << "no line-drawing set";
  // The terminal shows the frames as lines (single: the set has no double lines).
  const TermScreen screen = terminal.screen();
  bool lines = false;
  for (int row = 1; row <= 25; ++row) {
    lines = lines || screen.rowText(row).find("\u2500\u2500\u2500") != std::string::npos;
  }
  EXPECT_TRUE(lines) << screen.picture();
}

// What each kind of terminal receives for skyjudge's title (frames, colours), by its type and
// the locale: colour codes only as far as it has colours, the alternate screen only where it
// has one, and no byte above ASCII outside a UTF-8 locale.
TEST(E2eSkyjudge, EachKindOfTerminalGetsOnlyWhatItCanShow) {
  enum Colours { none, eight, sixteen };
  struct Case {
    const char* term;
    const char* locale;
    Colours colours;
    const char* altScreen;  // how its entry enters the alternate screen; null: it has none
    bool highBytes;
  };
  constexpr const char* kAlt = "\x1b[?1049h";
  const Case cases[] = {
      {"xterm-256color", "C.UTF-8", sixteen, kAlt, true},
      {"tmux-256color", "C.UTF-8", sixteen, kAlt, true},
      {"xterm", "C.UTF-8", eight, kAlt, true},
      {"screen", "C.UTF-8", eight, kAlt, true},
      {"linux", "C.UTF-8", eight, nullptr, true},
      {"xterm-mono", "C.UTF-8", none, "\x1b[?47h", true},
      {"vt100", "C.UTF-8", none, nullptr, true},
      {"vt220", "C.UTF-8", none, nullptr, true},
      {"xterm-256color", "C", sixteen, kAlt, false},
      {"vt100", "C", none, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " in " + c.locale);
    PtyOptions options = suite("skyjudge", "C", "0");
    options.environment.emplace_back("TERM", c.term);
    options.environment.emplace_back("LC_ALL", c.locale);
    PtyTerminal terminal(options);
    ASSERT_TRUE(terminal.waitForRow(23, "      Press space bar to continue", kWait))
        << terminal.describe();
    terminal.signal(SIGTERM);
    ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
    const std::string& out = terminal.output();
    const SgrColours sent = sgrColours(out);
    const auto within = [](const std::set<int>& codes, int low, int high) {
      return std::all_of(codes.begin(), codes.end(),
                         [&](int code) { return code >= low && code <= high; });
    };
    switch (c.colours) {
      case none:
        EXPECT_TRUE(sent.foreground.empty() && sent.background.empty());
        break;
      case eight:
        EXPECT_FALSE(sent.foreground.empty());
        EXPECT_TRUE(within(sent.foreground, 30, 37) && within(sent.background, 40, 47));
        break;
      case sixteen:
        EXPECT_TRUE(std::any_of(sent.foreground.begin(), sent.foreground.end(),
                                [](int code) { return code >= 90; }));
        break;
    }
    if (c.altScreen != nullptr) {
      EXPECT_NE(out.find(c.altScreen), std::string::npos);
    } else {
      EXPECT_EQ(out.find("\x1b[?47h"), std::string::npos);
      EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);
    }
    const bool high = std::any_of(
        out.begin(), out.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
    EXPECT_EQ(high, c.highBytes);
    EXPECT_TRUE(sameMode(terminal.mode(), terminal.originalMode()));
  }
}

TEST(E2eSkyjudge, FromTheMenuThroughAForecastAndBack) {
  PtyTerminal terminal(suite("weather", "C", "0"));
  ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
  terminal.send("1");
  ASSERT_TRUE(terminal.waitForRow(23, "      Press space bar to continue", kWait))
      << terminal.describe();
  EXPECT_EQ(pcColour(terminal.screen().at(23, 7).fg), 9);
  terminal.send(" ");

  const std::pair<std::string_view, std::string_view> steps[] = {
      {"Enter month (use number from 1-12)?", "7\r"},
      {"Enter Day (use number from 1-31)?", "4\r"},
      {"Enter Year (as in 1987)?", "1987\r"},
      {"NOW ENTER A NUMBER FROM 1 TO 9?", "7\r"},
      {"(ex. 29.95) ?", "25.9\r"},
      {"Enter a number between  26  and  33  , try again.?", "30.1\r"},
      {"5=Slowly Falling", "1\r"},
      {"9=NO CLOUDS IN SKY", "8\r"},
      {"Input Humidity (ex. 50 for 50% humidity)?", "50\r"},
      {"Input Temperature in Faharenheit (ex. 63 = 63 deg. F)?", "60\r"},
  };
  for (const auto& [shown, typed] : steps) {
    ASSERT_TRUE(terminal.waitForText(shown, kWait)) << terminal.describe();
    terminal.send(typed);
  }
  ASSERT_TRUE(terminal.waitForText("OR ENTER A 'Q' TO Quit", kWait)) << terminal.describe();
  EXPECT_EQ(terminal.rowText(2),
            "FORECAST: Continued FAIR weather for the next 24 hours. Temperatures will");
  EXPECT_EQ(terminal.rowText(14), "Barometric Presure is:  30.1  inches of Mercury.");
  EXPECT_EQ(pcColour(terminal.screen().at(2, 1).fg), kYellow);

  terminal.send("q\r");
  ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
  EXPECT_TRUE(terminal.exit().exited && terminal.exit().code == 0) << terminal.exit().describe();
  expectTerminalGivenBack(terminal);
}

// galeplot on the braille map: placing a position changes only the cells of the two symbols
// (the new one drawn, the old one removed), the readout and the entry line.
TEST(E2eGaleplot, APositionChangesOnlyTheCellsAroundItsSymbols) {
  PtyTerminal terminal(suite("galeplot", "C", "0"));
  ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
  terminal.send("ANDREW\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current longitude", kWait)) << terminal.describe();
  terminal.send("-80\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current latitude", kWait)) << terminal.describe();
  terminal.mark();
  terminal.send("25\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new longitude", kWait)) << terminal.describe();
  const std::size_t mapBytes = terminal.bytesSinceMark();
  const TermScreen before = terminal.screen();
  // Rows hold braille, several bytes a cell: the texts are looked for, not counted to.
  EXPECT_NE(before.rowText(20).find("ANDREW"), std::string::npos) << before.rowText(20);
  EXPECT_NE(before.rowText(23).find(" -80.00 W    25.00 N    "), std::string::npos);
  // The map is drawn in braille.
  int braille = 0;
  for (int column = 1; column <= 80; ++column) {
    const std::string& text = before.at(10, column).text;
    braille += text.size() == 3 && static_cast<unsigned char>(text[0]) == 0xE2 &&
               (static_cast<unsigned char>(text[1]) & 0xFC) == 0xA0;
  }
  EXPECT_GT(braille, 10);

  terminal.send("-70\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new latitude", kWait)) << terminal.describe();
  terminal.mark();
  terminal.send("20\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER  1 for new location", kWait))
      << terminal.describe();
  const std::size_t placementBytes = terminal.bytesSinceMark();
  const TermScreen after = terminal.screen();

  // The cells the symbols' 12 x 11 pixels cover, from the symbol's corner pixel.
  auto coveredBy = [](double longitude, double latitude, int row, int column) {
    const int x = galeplot::pixelColumn(longitude - galeplot::kCornerWest);
    const int y = galeplot::pixelRow(latitude + galeplot::kCornerNorth);
    return row >= y / 8 + 1 && row <= (y + 10) / 8 + 1 && column >= x / 8 + 1 &&
           column <= (x + 11) / 8 + 1;
  };
  int nearOld = 0, nearNew = 0;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (after.at(row, column) == before.at(row, column)) continue;
      const bool old = coveredBy(-80, 25, row, column), fresh = coveredBy(-70, 20, row, column);
      nearOld += old;
      nearNew += fresh;
      EXPECT_TRUE(old || fresh || row == 23) << "cell " << row << "," << column << " changed";
    }
  }
  EXPECT_GT(nearOld, 0);
  EXPECT_GT(nearNew, 0);
  std::printf("[ figures  ] whole map screen: %zu bytes; one symbol placement: %zu bytes\n",
              mapBytes, placementBytes);
  EXPECT_LT(placementBytes, 400u);

  terminal.send("3");
  ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
  expectTerminalGivenBack(terminal);
}

// Pictures are the costliest thing the suite sends: a resize that changes nothing sends nothing,
// and a window dragged through many sizes is repainted once, when its size has settled.
TEST(E2eGaleplot, OnlyARealResizeRepaintsTheMapOnceItHasSettled) {
  struct Case {
    const char* view;
    std::string_view wholePicture;  // what starts the picture of rows 1-24
  };
  for (const Case& c :
       {Case{"sixel", "\x1bP0;1;0q\"1;1;800;480"}, Case{"kitty", "a=T,f=100,i=1,"}}) {
    SCOPED_TRACE(c.view);
    PtyOptions options = suite("galeplot", "C", "0");
    options.environment.emplace_back("WEATHER_GRAPHICS", c.view);
    PtyTerminal terminal(options);
    ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
    // libvterm shows a kitty picture's bytes as text, so prompts are looked for in the bytes.
    auto prompted = [&terminal](std::string_view prompt) {
      return terminal.waitUntil(
          [&] { return terminal.output().find(prompt, terminal.markedAt()) != std::string::npos; },
          kWait);
    };
    terminal.mark();
    terminal.send("ANDREW\r-80\r25\r");
    ASSERT_TRUE(prompted("ENTER new longitude")) << terminal.describe();
    terminal.drain(200ms);

    terminal.mark();
    constexpr int kSignals = 300;
    for (int i = 0; i < kSignals; ++i) {
      terminal.signal(SIGWINCH);
      terminal.drain(std::chrono::milliseconds(5 + (i * 7) % 16));  // 5-20 ms apart
    }
    terminal.drain(300ms);
    std::printf("[ figures  ] %s: %d resizes that change nothing sent %zu bytes\n", c.view,
                kSignals, terminal.bytesSinceMark());
    EXPECT_EQ(terminal.bytesSinceMark(), 0u);

    // A window dragged through ten sizes, 20 ms apart, and back to a size that fits.
    terminal.mark();
    for (int step = 0; step < 10; ++step) {
      terminal.resize(26 + step, 81 + step);
      terminal.drain(20ms);
    }
    terminal.resize(25, 80);
    terminal.drain(500ms);
    const std::string since = terminal.output().substr(terminal.markedAt());
    std::size_t pictures = 0;
    for (std::size_t at = since.find(c.wholePicture); at != std::string::npos;
         at = since.find(c.wholePicture, at + 1)) {
      ++pictures;
    }
    EXPECT_EQ(pictures, 1u) << "the map is repainted once, after the last size";

    // The dialogue goes on as before.
    terminal.mark();
    terminal.send("-70\r20\r");
    ASSERT_TRUE(prompted("1 for new location, 2 to project")) << terminal.describe();
    terminal.send("3");
    ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
    terminal.send("q");
    ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
    expectTerminalGivenBack(terminal);
  }
}

// Over a congested link the map's questions are answered in pieces, some only a reply's opening
// bytes, 100 ms apart: nothing of the replies is typed into the entry that follows the map.
TEST(E2eGaleplot, RepliesInPiecesAreNeverTypedIntoTheEntry) {
  PtyOptions options = suite("galeplot", "C", "0");
  options.environment.emplace_back("SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22");
  options.answers = false;
  PtyTerminal terminal(options);
  ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
  terminal.send("ANDREW\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current longitude", kWait)) << terminal.describe();
  terminal.send("-80\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current latitude", kWait)) << terminal.describe();
  terminal.mark();
  terminal.send("25\r");
  // The map's first frame asks, device attributes last.
  ASSERT_TRUE(terminal.waitUntil(
      [&] { return terminal.output().find("\x1b[c", terminal.markedAt()) != std::string::npos; },
      kWait))
      << terminal.describe();
  for (const char* piece : {"\x1b[", "6;2", "0;10t", "\x1b[", "?", "62;", "22c"}) {
    terminal.send(piece);
    terminal.drain(100ms);
  }
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new longitude", kWait)) << terminal.describe();
  terminal.drain(100ms);
  // The entry writes on the readout's row: it still shows the first position, nothing typed.
  EXPECT_NE(terminal.rowText(23).find(" -80.00 W    25.00 N"), std::string::npos)
      << terminal.rowText(23);
  terminal.send("-70\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER new latitude", kWait)) << terminal.describe();
  terminal.send("20\r");
  ASSERT_TRUE(terminal.waitForRow(25, "    ENTER  1 for new location", kWait))
      << terminal.describe();
  EXPECT_NE(terminal.rowText(23).find(" -70.00 W    20.00 N"), std::string::npos)
      << terminal.rowText(23);
  terminal.send("3");
  ASSERT_TRUE(terminal.waitForText("Press 1 to 5, or Q to leave:", kWait)) << terminal.describe();
  terminal.send("q");
  ASSERT_TRUE(terminal.waitForExit(kWait)) << terminal.describe();
}

// The bells the program wrote from `offset` on.
long bellsSince(const PtyTerminal& terminal, std::size_t offset) {
  const std::string& output = terminal.output();
  return std::count(output.begin() + static_cast<std::ptrdiff_t>(offset), output.end(), '\a');
}

// A paste far longer than the storm's name can hold rings the bell once, however many of its
// keys are refused; a refused key typed after a quiet moment rings it again.
TEST(E2eInput, ARefusedPasteRingsTheBellOnce) {
  PtyTerminal terminal(suite("galeplot", "C", "0"));
  ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
  const std::size_t start = terminal.bytesReceived();
  terminal.send(std::string(1000, 'x'));  // 255 taken, 745 refused
  ASSERT_TRUE(terminal.waitUntil([&] { return bellsSince(terminal, start) > 0; }, kWait))
      << terminal.describe();
  terminal.drain(300ms);
  EXPECT_EQ(bellsSince(terminal, start), 1);

  terminal.send("x");
  ASSERT_TRUE(terminal.waitUntil([&] { return bellsSince(terminal, start) > 1; }, kWait))
      << terminal.describe();
  terminal.send("\r");
  ASSERT_TRUE(terminal.waitForText("ENTER current longitude", kWait)) << terminal.describe();
  EXPECT_EQ(bellsSince(terminal, start), 2);
}

// A held key at a full entry (autorepeat, a key every 30 ms or so) and a paste that a slow link
// delivers in pieces 30 ms apart ring the bell once each, however many keys are refused: the
// pieces come closer together than the bell's quiet time. After a rest longer than that, the
// next refused key rings it again.
TEST(E2eInput, RefusedKeysComingInPiecesRingTheBellOncePerBurst) {
  PtyTerminal terminal(suite("galeplot", "C", "0"));
  ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
  // The name holds 255 characters: these fill it, and the bell rings for the one past them.
  const std::size_t start = terminal.bytesReceived();
  terminal.send(std::string(256, 'x'));
  ASSERT_TRUE(terminal.waitUntil([&] { return bellsSince(terminal, start) > 0; }, kWait))
      << terminal.describe();

  struct Burst {
    const char* name;
    std::string piece;
    int pieces;
  };
  const Burst bursts[] = {{"HeldKey", "x", 12},
                          {"PasteInPieces", std::string(64, 'x'), 8},
                          {"HeldKeyAfterARest", "x", 4}};
  // The quiet time users are promised: a tenth of a second (the test's own, so that a slip in the
  // device's constant cannot move it).
  constexpr std::chrono::milliseconds kQuiet = 100ms;
  for (const Burst& burst : bursts) {
    SCOPED_TRACE(burst.name);
    // A machine too busy to send the pieces closer together than the quiet time says nothing:
    // the burst is tried again.
    bool spaced = false;
    for (int attempt = 0; attempt < 3 && !spaced; ++attempt) {
      terminal.drain(2 * kQuiet);
      const std::size_t burstStart = terminal.bytesReceived();
      PtyClock::duration longestGap{};
      PtyClock::time_point sent{};
      for (int i = 0; i < burst.pieces; ++i) {
        terminal.send(burst.piece);
        const PtyClock::time_point now = PtyClock::now();
        if (i > 0) longestGap = std::max(longestGap, now - sent);
        sent = now;
        terminal.drain(30ms);
      }
      ASSERT_TRUE(terminal.waitUntil([&] { return bellsSince(terminal, burstStart) > 0; }, kWait))
          << terminal.describe();
      terminal.drain(150ms);
      spaced = longestGap < kQuiet * 8 / 10;
      if (spaced) {
        EXPECT_EQ(bellsSince(terminal, burstStart), 1);
      }
    }
    EXPECT_TRUE(spaced) << "the pieces could not be sent closer together than the quiet time";
  }
}

// Keys typed while the terminal is too small are kept up to kMaxQueuedKeys; one more is dropped
// and the bell says so at once.
TEST(E2eInput, KeysPastTheQueuesBoundAreDroppedWithABell) {
  PtyTerminal terminal(suite("galeplot", "C", "0"));
  ASSERT_TRUE(terminal.waitForText("Name of hurricane:", kWait)) << terminal.describe();
  terminal.resize(20, 60);
  ASSERT_TRUE(terminal.waitForText("Please make the terminal at least 80 x 25", kWait))
      << terminal.describe();
  const std::size_t start = terminal.bytesReceived();
  // Ten letters and as many Backspaces as fill the queue: the name is empty again.
  terminal.send(std::string(10, 'a') + std::string(kMaxQueuedKeys - 10, '\x7f'));
  terminal.drain(100ms);
  EXPECT_EQ(bellsSince(terminal, start), 0);
  terminal.send("Z");  // one key too many
  ASSERT_TRUE(terminal.waitUntil([&] { return bellsSince(terminal, start) > 0; }, kWait))
      << terminal.describe();

  // The screen is drawn again before the kept keys are taken; a key typed after that waits
  // behind them instead of meeting a full queue.
  terminal.resize(25, 80);
  ASSERT_TRUE(terminal.waitForRow(25, "Name of hurricane:", kWait)) << terminal.describe();
  terminal.send("Q");
  ASSERT_TRUE(terminal.waitForRow(25, "            Name of hurricane:  Q", kWait))
      << terminal.describe();
  EXPECT_EQ(terminal.rowText(25), "            Name of hurricane:  Q");
}

}  // namespace
}  // namespace weather::testing
