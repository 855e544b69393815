// The terminfo entry of the type named, whatever TERM says: the executable hands the type down.
#include "terminal/terminfo.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace weather {
namespace {

TEST(Terminfo, TheEntryOfTheTypeNamed) {
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  ::setenv("TERM", "dumb", 1);  // not what is read
  const Terminfo xterm = readTerminfo("xterm-256color", fd);
  EXPECT_TRUE(xterm.found);
  EXPECT_EQ(xterm.colours, 256);
  EXPECT_TRUE(xterm.cursorAddress.has_value());
  const Terminfo dumb = readTerminfo("dumb", fd);
  EXPECT_TRUE(dumb.found);
  EXPECT_FALSE(dumb.cursorAddress.has_value());
  EXPECT_FALSE(readTerminfo("", fd).found);
  EXPECT_FALSE(readTerminfo("no-such-terminal-type", fd).found);
  ::close(fd);
}

}  // namespace
}  // namespace weather
