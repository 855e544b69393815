// The guard's bounds: an enter or leave string longer than the guard can hold for its signal
// handlers is refused with the terminal untouched, never cut short.
#include "terminal/terminal_guard.h"

#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_pair.h"

namespace weather {
namespace {

class GuardedTerminal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::tcgetattr(slave_, &before_), 0); }
  std::string drain() { return pty_.drain(); }
  bool modeUnchanged() {
    termios now{};
    return ::tcgetattr(slave_, &now) == 0 && now.c_lflag == before_.c_lflag &&
           now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag;
  }

  testing::PtyPair pty_;
  const int slave_ = pty_.terminal();
  termios before_{};
};

TEST_F(GuardedTerminal, StringsPastTheBoundAreRefusedBeforeTheTerminalIsTaken) {
  const std::string longEnter(kMaxEnterBytes + 1, 'e');
  const std::string longLeave(kMaxLeaveBytes + 1, 'l');
  EXPECT_THROW(TerminalGuard(slave_, slave_, longEnter, "L"), TerminalError);
  EXPECT_THROW(TerminalGuard(slave_, slave_, "E", longLeave), TerminalError);
  EXPECT_EQ(drain(), "");
  EXPECT_TRUE(modeUnchanged());

  // At the bound both are taken whole, and the leave string gives the terminal back whole.
  const std::string enter(kMaxEnterBytes, 'e');
  const std::string leave(kMaxLeaveBytes, 'l');
  { const TerminalGuard guard(slave_, slave_, enter, leave); }
  EXPECT_EQ(drain(), enter + leave);
  EXPECT_TRUE(modeUnchanged());
}

TEST_F(GuardedTerminal, ALeaveStringPastTheBoundIsRefusedAndTheOldOneKept) {
  {
    TerminalGuard guard(slave_, slave_, "E", "OLD");
    EXPECT_THROW(guard.setLeave(std::string(kMaxLeaveBytes + 1, 'l')), TerminalError);
    drain();
  }
  EXPECT_EQ(drain(), "OLD");
  EXPECT_TRUE(modeUnchanged());
}

}  // namespace
}  // namespace weather
