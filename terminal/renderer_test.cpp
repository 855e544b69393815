// The frame diff read back through a real terminal emulator: whatever the model went through,
// the terminal shows exactly the model's cells and colours, and a frame carries no more than
// what changed.
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "shell/cp437.h"
#include "tests/support/vterm_screen.h"

namespace weather {
namespace {

// A libvterm screen of 80 x 25 fed with the renderer's output, read back as model cells.
class Emulator {
 public:
  explicit Emulator(bool boldIsBright = false)
      : terminal_(25, 80, testing::VtermOptions{.boldIsBright = boldIsBright, .reply = nullptr}) {}

  void write(const std::string& bytes) { terminal_.feed(bytes); }

  // The cell as a model cell: the character back in code page 437, the colours as PC indices.
  Cell cell(int row, int column) const {
    const testing::TermCell got = terminal_.cell(row, column);
    const char32_t ch = firstCharacter(got.text);
    Cell cell;
    cell.ch = ch == 0 ? ' ' : unicodeToCp437(ch);
    if (ch == 0xA0) cell.ch = 255;
    cell.fg = pcIndex(got.fg);
    cell.bg = pcIndex(got.bg);
    return cell;
  }

 private:
  static char32_t firstCharacter(const std::string& utf8) {
    if (utf8.empty()) return 0;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length && i < static_cast<int>(utf8.size()); ++i) {
      ch = (ch << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) & 0x3F);
    }
    return ch;
  }
  static std::uint8_t pcIndex(int ansi) {
    if (ansi < 0) return 0xFF;  // a default colour: not ours
    for (int pc = 0; pc < 16; ++pc) {
      if (Renderer::ansiIndex(pc) == ansi) return static_cast<std::uint8_t>(pc);
    }
    return 0xFE;
  }

  testing::VtermReader terminal_;
};

void expectShowsModel(const Emulator& terminal, const Screen& screen, const std::string& step) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= screen.width(); ++column) {
      Cell want = screen.at(row, column);
      Cell got = terminal.cell(row, column);
      if (want.ch == 0) want.ch = ' ';  // code 0 shows as a blank
      // A blank shows only its background; its foreground may be what an earlier frame left.
      if ((want.ch == ' ' || want.ch == 255) && got.ch == want.ch) got.fg = want.fg;
      ASSERT_EQ(got, want) << step << ": row " << row << " column " << column << " wants '"
                           << want.ch << "' " << int(want.fg) << "/" << int(want.bg);
    }
  }
}

std::string frame(Renderer& renderer, const Screen& screen) {
  std::string out;
  renderer.render(screen, out);
  return out;
}

TEST(Renderer, RandomScreensAreShownCellForCell) {
  std::mt19937 random(7);
  Screen screen;
  Renderer renderer(TerminalDescription{.colours = 256}, 80);
  Emulator terminal;
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int step = 0; step < 400; ++step) {
    switch (pick(0, 9)) {
      case 0:
        screen.setColour(pick(0, 15), pick(0, 15));
        if (pick(0, 3) == 0) screen.clear();
        break;
      case 1:
        if (pick(0, 20) == 0) screen.setWidth(pick(0, 1) ? 40 : 80);
        break;
      case 2:
        screen.moveCursor(pick(1, 25), pick(1, 80), pick(0, 1) == 1);
        break;
      default: {
        std::string text;
        for (int i = pick(0, 120); i > 0; --i) text += static_cast<char>(pick(0, 255));
        screen.setColour(pick(0, 15), pick(0, 15));
        if (pick(0, 1))
          screen.printLine(text);
        else
          screen.printText(text);
      }
    }
    if (pick(0, 2) == 0) continue;  // several changes may go into one frame
    terminal.write(frame(renderer, screen));
    expectShowsModel(terminal, screen, "step " + std::to_string(step));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Renderer, EightColourTerminalsGetBrightAsBoldAndDarkBackgrounds) {
  Screen screen;
  screen.setColour(14, 9);
  screen.printText("Y");
  screen.setColour(6, 1);
  screen.printText("b");
  Renderer renderer(TerminalDescription{.colours = 8}, 80);
  const std::string out = frame(renderer, screen);
  // Yellow is bold brown; a light blue background falls back to blue, which is already set for
  // the next cell. Bold is cleared for brown, and the colour sent again with it.
  EXPECT_NE(out.find("\x1b[1;33;44mY"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[22;33mb"), std::string::npos) << out;
  Emulator terminal(/*boldIsBright=*/true);
  terminal.write(out);
  EXPECT_EQ(terminal.cell(1, 1), (Cell{'Y', 14, 1}));
  EXPECT_EQ(terminal.cell(1, 2), (Cell{'b', 6, 1}));
}

// A terminal without colours gets no colour code: bright text is bold, a background lighter
// than its text is reverse video, and attributes it lacks are left out.
TEST(Renderer, TerminalsWithoutColoursGetBoldAndReverseVideoOnly) {
  Screen screen;
  screen.setColour(14, 1);
  screen.printText("Y");  // yellow on blue: bright text
  screen.setColour(0, 7);
  screen.printText("R");  // black on grey: the range error's reverse video
  screen.setColour(15, 7);
  screen.printText("W");  // white on grey: text lighter than its background
  screen.setColour(7, 0);
  screen.printText(" ");
  screen.setColour(0, 15);
  screen.printText("  ");  // reversed blanks: a light bar
  for (const bool attributes : {true, false}) {
    SCOPED_TRACE(attributes ? "with bold and rev" : "without them");
    Renderer renderer(
        TerminalDescription{.colours = 0, .bold = attributes, .reverse = attributes, .bce = true},
        80);
    const std::string out = frame(renderer, screen);
    // Every attribute sent is a reset, bold or reverse video.
    for (std::size_t at = out.find("\x1b["); at != std::string::npos;
         at = out.find("\x1b[", at + 1)) {
      const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos || out[end] != 'm') continue;
      std::string codes = out.substr(at + 2, end - at - 2);
      for (char& c : codes) c = c == ';' ? ' ' : c;
      std::istringstream words(codes);
      for (int code = 0; words >> code;) EXPECT_TRUE(code == 0 || code == 1 || code == 7) << code;
    }
    EXPECT_EQ(out.find("\x1b[0;1mY") != std::string::npos, attributes) << out;
    EXPECT_EQ(out.find("\x1b[0;7mR") != std::string::npos, attributes) << out;
    EXPECT_EQ(out.find("\x1b[0;1mW") != std::string::npos, attributes) << out;
    EXPECT_EQ(out.find("\x1b[0;1;7m  ") != std::string::npos, attributes) << out;
    EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << "a reversed blank is never erased";
  }
}

TEST(Renderer, AFrameSendsOnlyWhatChanged) {
  Screen screen;
  Renderer renderer(TerminalDescription{});
  frame(renderer, screen);
  EXPECT_EQ(frame(renderer, screen), "");  // nothing changed, nothing sent

  screen.moveCursor(5, 10);
  screen.printText("A");
  EXPECT_EQ(frame(renderer, screen), "\x1b[?2026h\x1b[5;10HA\x1b[?2026l");

  // Two changes close together on a row: the gap is written again rather than jumped over.
  screen.moveCursor(5, 12);
  screen.printText("B");
  screen.moveCursor(5, 9);
  screen.printText("C");
  EXPECT_EQ(frame(renderer, screen), "\x1b[?2026h\x1b[5;9HCA B\x1b[?2026l");

  screen.setColour(12, 0);
  screen.moveCursor(5, 40, true);
  screen.printText("D");
  EXPECT_EQ(frame(renderer, screen), "\x1b[?2026h\x1b[27C\x1b[91mD\x1b[?25h\x1b[?2026l");
}

TEST(Renderer, AScrollOfRows1To24IsSentAsARegionScroll) {
  Screen screen;
  std::mt19937 random(3);
  for (int i = 1; i <= 23; ++i) {
    std::string line;
    for (int c = 0; c < 60; ++c) line += static_cast<char>('a' + random() % 26);
    screen.printLine(line);
  }
  Renderer renderer(TerminalDescription{});
  Emulator terminal;
  terminal.write(frame(renderer, screen));
  screen.printLine("line 24");
  screen.printLine("line 25");
  const std::string out = frame(renderer, screen);
  EXPECT_NE(out.find("\x1b[1;24r\x1b[24;1H\n\n\x1b[r"), std::string::npos);
  EXPECT_LT(out.size(), 300u) << "a repaint, not a scroll";
  terminal.write(out);
  expectShowsModel(terminal, screen, "after the scroll");
}

TEST(Renderer, NoCharacterReachesTheTerminalAsAControl) {
  Screen screen;
  for (int code = 0; code < 256; ++code) screen.printText(std::string(1, static_cast<char>(code)));
  Renderer renderer(TerminalDescription{});
  const std::string out = frame(renderer, screen);
  // Outside our own CSI sequences, no C0 control byte and no UTF-8-encoded C1 control appears.
  std::size_t i = 0;
  while (i < out.size()) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte == 0x1b) {
      ASSERT_EQ(out[i + 1], '[');
      i += 2;
      while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';' || out[i] == '?'))
        ++i;
      ASSERT_NE(std::string("HmJrChl").find(out[i]), std::string::npos) << "final " << out[i];
      ++i;
      continue;
    }
    ASSERT_GE(byte, 0x20) << "control byte at " << i;
    ASSERT_NE(byte, 0x7f);
    if (byte == 0xc2) {
      ASSERT_GE(static_cast<unsigned char>(out[i + 1]), 0xa0) << "C1 at " << i;
    }
    ++i;
  }
  Emulator terminal;
  terminal.write(out);
  expectShowsModel(terminal, screen, "every code");
}

}  // namespace
}  // namespace weather
