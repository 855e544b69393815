// Typed input at its bounds, the real binary in a pseudo-terminal: refused keys and pastes ring
// the bell once a burst, and keys past the queue's bound are dropped with a bell.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "terminal/terminal_device.h"
#include "tests/support/e2e.h"
#include "tests/support/pty_terminal.h"

namespace weather::testing {
namespace {

using namespace std::chrono_literals;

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
