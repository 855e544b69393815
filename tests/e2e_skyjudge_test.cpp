// skyjudge, the real binary in a pseudo-terminal: what each kind of terminal and locale receives
// for its title, and a forecast from the menu and back.
#include <signal.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/e2e.h"
#include "tests/support/pty_terminal.h"

namespace weather::testing {
namespace {

using namespace std::chrono_literals;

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

// skyjudge through the menu: the title, the date, one forecast with a refused pressure, the
// summary after its pause, and quitting back to the menu.
TEST(E2eSkyjudge, FromTheMenuThroughAForecastAndBack) {
  PtyTerminal terminal(suite("weather", "C", "0"));
  ASSERT_TRUE(terminal.waitForText(kMenuPrompt, kWait)) << terminal.describe();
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
  leaveFromTheMenu(terminal);
}

}  // namespace
}  // namespace weather::testing
