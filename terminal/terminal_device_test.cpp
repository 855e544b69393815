// The terminal device on a pseudo-terminal: behind a printing device, every wait ends the job
// printed before it; and the questions it asks the terminal, whose replies never become keys.
#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "printer/printing_device.h"
#include "printer/spooler.h"
#include "shell/screen.h"
#include "tests/support/pty_pair.h"
#include "tests/support/stand_in_lp.h"
#include "tests/support/temp_dir.h"

namespace weather {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::recordedJobs;
using testing::recordingLp;
using testing::settingsFor;
using testing::TempDir;

// An xterm-like terminal in a UTF-8 locale, asked from the foreground.
const TerminalEnvironment kXterm{.term = "xterm-256color", .locale = "C.UTF-8"};

TerminalSettings settingsWith(TerminalEnvironment environment) {
  return TerminalSettings{.pauseStepMicroseconds = 0, .environment = std::move(environment)};
}

// Every kind of wait ends the job printed before it.
TEST(TerminalPrinting, EveryWaitEndsAPrintJob) {
  TempDir dir;
  const testing::PtyPair pty;
  const int slave = pty.terminal();
  auto drain = [&pty] { pty.drain(); };
  {
    PrintSpooler spooler(settingsFor(recordingLp(dir), dir));
    {
      TerminalDevice terminal(slave, slave, settingsWith(kXterm));
      PrintingDevice device(terminal, spooler);
      const Screen screen;
      ASSERT_TRUE(pty.type("kk"));  // typed ahead: the key waits return at once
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
  EXPECT_EQ(recordedJobs(dir),
            (std::multiset<std::string>{"BEFORE THE KEY\n\n", "BEFORE THE PAUSE\n",
                                        "BEFORE THE HAND-OVER\n", "AT THE END\n"}));
}

// A pseudo-terminal of 80 x 25 cells whose other end the test plays, as an xterm-like terminal
// asked questions from the foreground.
class AskedTerminal : public ::testing::Test {
 protected:
  std::string drain() { return pty_.drain(); }
  void answer(const std::string& bytes) { ASSERT_TRUE(pty_.type(bytes)); }

  testing::PtyPair pty_;
  const int slave_ = pty_.terminal();
};

TEST_F(AskedTerminal, RepliesDescribeItAndKeysTypedMeanwhileStayKeys) {
  TerminalDevice device(slave_, slave_, settingsWith(kXterm));
  const Screen screen;
  device.present(screen);
  EXPECT_EQ(drain().find("\x1b[c"), std::string::npos);  // the menu's frames ask nothing
  answer("a");
  device.describe(0ms);
  // The questions go out at the first description, the device attributes last.
  EXPECT_TRUE(
      drain().ends_with("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[>0q\x1b[16t"
                        "\x1b[?2;1;0S\x1b[?2026$p\x1b[c"));
  answer("\x1b_Gi=31;OK\x1b\\\x1b[6;20;10tb\x1b[?2026;2$y\x1b[?62;cc");
  const TerminalDescription& description = device.describe(5s);
  EXPECT_EQ(description.view, GraphicsView::kitty);
  EXPECT_EQ(description.cell, (CellSize{10, 20}));
  EXPECT_TRUE(description.synchronizedOutput);
  // A late reply, answered again, is no key either.
  answer("\x1b[?62;c\x1b[6;19;9td");
  std::string keys;
  for (int i = 0; i < 4; ++i) keys += device.waitKey(screen);
  EXPECT_EQ(keys, "abcd");
  EXPECT_EQ(device.describe(5s).cell.width, 10);  // fixed once the answer came
  drain();
}

// A congested link delivers the replies in pieces, some only a reply's opening bytes, 100 ms
// apart: none of it is typed, and a key typed between the replies is kept in its place.
TEST_F(AskedTerminal, RepliesInPiecesOverASlowLinkAreNoKeys) {
  TerminalEnvironment remote = kXterm;
  remote.remote = true;  // over SSH: the wait is 2.5 s
  TerminalDevice device(slave_, slave_, settingsWith(remote));
  answer("a");
  device.describe(0ms);
  EXPECT_TRUE(drain().ends_with("\x1b[c"));
  for (const char* piece : {"\x1b[", "6;2", "0;10t", "x", "\x1b[", "?", "62;", "22c"}) {
    answer(piece);
    device.describe(100ms);
  }
  answer("b");
  const TerminalDescription& description = device.describe(5s);
  EXPECT_EQ(description.cell, (CellSize{10, 20}));
  std::string keys;
  for (Key key = device.pollKey(); !key.empty(); key = device.pollKey()) keys += key;
  EXPECT_EQ(keys, "axb");
}

TEST_F(AskedTerminal, NoAnswerEndsAtTheTimeout) {
  TerminalDevice device(slave_, slave_, settingsWith(kXterm));
  answer("x");
  // Nothing answers within the second.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(device.describe(5s).view, GraphicsView::braille);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 900ms);
  EXPECT_TRUE(drain().ends_with("\x1b[c"));
  EXPECT_EQ(device.pollKey(), "x");
}

TEST_F(AskedTerminal, SetViewAsksNothing) {
  TerminalEnvironment blocks = kXterm;
  blocks.graphics = GraphicsView::blocks;
  TerminalDevice device(slave_, slave_, settingsWith(blocks));
  device.present(Screen{});
  EXPECT_EQ(drain().find("\x1b[c"), std::string::npos);
  EXPECT_EQ(device.describe(5s).view, GraphicsView::blocks);
}

}  // namespace
}  // namespace weather
