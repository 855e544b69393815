// quickcast, the real binary in a pseudo-terminal read back through a terminal emulator: its
// screens cell by cell and colour by colour, keys typed during a pause or while the terminal is
// too small, and the terminal given back however the run ends or is suspended.
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/e2e.h"
#include "tests/support/pty_terminal.h"

namespace weather::testing {
namespace {

using namespace std::chrono_literals;

// How soon the suite must be gone once told to end.
constexpr std::chrono::milliseconds kEndWithin = 1s;

constexpr std::string_view kSizeNotice = "Please make the terminal at least 40 x 25";

// One row of an expected screen: its text, and the colour (PC order) of every character on it.
struct ExpectedRow {
  int row;
  std::string_view text;
  int fg;
};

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
  ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
  EXPECT_NE(terminal.output().find("LOADING MAIN MENU, PLEASE WAIT !", terminal.markedAt()),
            std::string::npos)
      << "the closing line is drawn before the menu";
  EXPECT_EQ(terminal.rowText(3), "                             THE WEATHER SUITE");

  leaveFromTheMenu(terminal);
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

}  // namespace
}  // namespace weather::testing
