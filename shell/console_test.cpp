// Line entry on the model screen: echo through the printing rules, the editing keys, the
// longest line, and number entry asking again.
#include "shell/console.h"

#include <gtest/gtest.h>

#include "shell/line_entry.h"
#include "shell/scripted_device.h"
#include "tests/support/golden.h"

namespace weather {
namespace {

using testing::screenMatches;

const Key kLeft = specialKey(scan::left);
const Key kRight = specialKey(scan::right);
const Key kHome = specialKey(scan::home);
const Key kEnd = specialKey(scan::end);
const Key kDelete = specialKey(scan::del);
const Key kBack(1, kBackspace);
const Key kEsc(1, kEscape);

TEST(LineEditor, EditingKeys) {
  struct Case {
    std::vector<Key> keys;
    std::string text;
    std::size_t cursor;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, "abc", 3},
      {{"a", "b", "c", kLeft, kLeft, "x"}, "axbc", 2},
      {{"a", "b", kHome, "x", kEnd, "y"}, "xaby", 4},
      {{"a", "b", "c", kBack, kHome, kBack, kDelete}, "b", 0},
      {{"a", "b", kEsc, "z"}, "z", 1},
      {{"a", kRight, kRight, kLeft, kLeft, kLeft}, "a", 0},
      // Tab, other control keys and unknown special keys never enter a line.
      {{"a", Key(1, kTab), Key(1, '\x07'), specialKey(scan::f1), specialKey(scan::up)}, "a", 1},
      {{"\x82", "\xCD"}, "\x82\xCD", 2},  // code-page-437 letters and frames are typed as they are
  };
  for (const Case& c : cases) {
    LineEditor editor(255);
    for (const Key& key : c.keys) editor.handleKey(key);
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.cursor(), c.cursor);
  }
}

TEST(LineEditor, RefusesPastTheLongestLine) {
  LineEditor editor(3);
  for (const char* key : {"a", "b", "c"})
    EXPECT_EQ(editor.handleKey(key), LineEditor::Result::changed);
  EXPECT_EQ(editor.handleKey("d"), LineEditor::Result::refused);
  EXPECT_EQ(editor.handleKey(Key(1, kEnter)), LineEditor::Result::done);
  EXPECT_EQ(editor.text(), "abc");
}

struct EntryFixture : ::testing::Test {
  ScriptedDevice device;
  Console console{device, DisplayMode::colour};
};

TEST_F(EntryFixture, EchoesAfterThePromptAndEndsTheRow) {
  device.type("7x\r");
  console.printText("Enter month");
  EXPECT_EQ(console.enterText("", true), "7x");
  EXPECT_TRUE(screenMatches(console.screen(), {"Enter month? 7x"}));
  EXPECT_EQ(console.screen().cursorRow(), 2);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(EntryFixture, EditsRedrawTheLineAndBlankWhatWasLonger) {
  device.type("hello");
  device.typeKey(kHome);
  device.typeKey(kDelete);
  device.typeKey(kEnd);
  device.typeKey(kBack);
  device.type("\r");
  EXPECT_EQ(console.enterText("> ", false), "ell");
  EXPECT_TRUE(screenMatches(console.screen(), {"> ell"}));
  // While typing, the cursor is shown at the editing position.
  const Screen& afterHome = device.frames()[6].screen;
  EXPECT_TRUE(afterHome.cursorVisible());
  EXPECT_EQ(afterHome.cursorColumn(), 3);
  EXPECT_FALSE(console.screen().cursorVisible());
}

TEST_F(EntryFixture, ALongEntryWrapsAndScrollsLikePrintedText) {
  console.moveCursor(24, 70);
  device.type(std::string(15, 'a') + "\r");
  console.enterText("", false);
  // The text went on in the next row, so rows 1-24 scrolled once; Enter scrolled once more.
  EXPECT_EQ(console.screen().scrollCount(), 2u);
  EXPECT_EQ(console.screen().rowText(22).substr(69), std::string(11, 'a'));
  EXPECT_EQ(console.screen().rowText(23).substr(0, 5), "aaaa ");
  EXPECT_EQ(console.screen().cursorRow(), 24);
}

TEST_F(EntryFixture, AnEntryFilledToTheEdgeEndsWithAnEmptyRow) {
  console.setWidth(40);
  device.type(std::string(40, 'b') + "\r");
  console.enterText("", false);
  EXPECT_EQ(console.screen().cursorRow(), 3);
}

TEST_F(EntryFixture, TheLongestLineIsKeptAndMoreIsRefusedWithABeep) {
  device.type(std::string(300, '9') + "\r");
  EXPECT_EQ(console.enterText("", true), std::string(kMaxEntryLength, '9'));
  EXPECT_EQ(device.beeps(), 300 - static_cast<int>(kMaxEntryLength));
}

TEST_F(EntryFixture, OnTheGraphicsScreenAnEntryKeepsToItsRow) {
  // Text past column 79 is refused: a character in column 80 would take the cursor to the next
  // row, and Enter from row 24 would scroll the picture.
  struct Case {
    int row, column;
    std::size_t typed, kept;
  };
  const Case cases[] = {
      {23, 3, 200, 77}, {23, 1, 79, 79}, {24, 60, 25, 20}, {25, 13, 300, 67}, {23, 80, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << ", column " << c.column);
    ScriptedDevice device;
    Console console(device, DisplayMode::colour);
    console.screen().setGraphicsMode();
    console.moveCursor(22, 1);
    console.printText("above");
    console.moveCursor(c.row, c.column);
    device.type(std::string(c.typed, 'x'));
    device.typeKey(Key(1, kEnter));
    EXPECT_EQ(console.enterText("", false), std::string(c.kept, 'x'));
    EXPECT_EQ(device.beeps(), static_cast<int>(c.typed - c.kept));
    for (const Screen& screen : device.keyWaitScreens()) {
      ASSERT_EQ(screen.cursorRow(), c.row);
      ASSERT_EQ(screen.scrollCount(), 0u);
    }
    // As it stood when Enter came (which, on row 24, scrolls by the printing rules as ever).
    const Screen typedOut = device.keyWaitScreens().back();
    EXPECT_EQ(typedOut.rowText(22).substr(0, 5), "above");
    EXPECT_EQ(typedOut.rowText(c.row),
              std::string(static_cast<std::size_t>(c.column - 1), ' ') + std::string(c.kept, 'x') +
                  std::string(static_cast<std::size_t>(81 - c.column) - c.kept, ' '));
  }
}

TEST_F(EntryFixture, ARefusedEntryOnTheBottomRowLeavesNothingBehind) {
  // Each refused entry is blanked wherever it reached, the start of the row too when it wrapped
  // round onto it, and the prompt is asked again in its place.
  const std::string prompt = "ENTER current longitude (use the - sign)";
  const std::string asked = std::string(12, ' ') + prompt;
  const std::string typed[] = {"abc", std::string(100, 'x'), std::string(28, 'y'),
                               std::string(29, 'z'), std::string(255, 'w')};
  for (const std::string& entry : typed) device.type(entry + "\r");
  device.type("-80\r");
  console.moveCursor(25, 13);
  EXPECT_EQ(console.enterNumber(prompt, false), -80.0f);
  // The screen at the first key of every entry: the prompt alone on a blank row.
  const std::vector<Screen> waits = device.keyWaitScreens();
  std::size_t at = 0;
  for (const std::string& entry : typed) {
    ASSERT_LT(at, waits.size());
    EXPECT_EQ(waits[at].rowText(25), asked + std::string(80 - asked.size(), ' '))
        << "asked again after " << entry.size() << " characters";
    at += entry.size() + 1;
  }
  EXPECT_EQ(console.screen().rowText(25).substr(0, 55), asked + "-80");
}

TEST_F(EntryFixture, NumberEntryAsksAgainUntilTheLineIsANumber) {
  device.type("abc\r\r7x\r-12.5\r");
  EXPECT_EQ(console.enterNumber("Longitude", true), -12.5f);
  EXPECT_TRUE(screenMatches(
      console.screen(),
      {"Longitude? abc", "?Enter a number, please", "Longitude? ", "?Enter a number, please",
       "Longitude? 7x", "?Enter a number, please", "Longitude? -12.5"}));
}

TEST_F(EntryFixture, StartProgramDrawsTheScreenFirstAndCarriesTheName) {
  console.printLine("closing");
  try {
    console.startProgram("MENU");
    FAIL() << "startProgram returned";
  } catch (const ProgramSwitch& to) {
    EXPECT_EQ(to.name, "MENU");
  }
  ASSERT_EQ(device.frames().size(), 1u);
  EXPECT_EQ(device.lastFrame().wait, ScriptedDevice::Wait::present);
  EXPECT_EQ(device.lastFrame().screen.rowText(1).substr(0, 7), "closing");
}

}  // namespace
}  // namespace weather
