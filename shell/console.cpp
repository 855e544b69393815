// Console services over a device. Line entry echoes through the screen's printing rules: the
// line starts where the prompt left the cursor, wraps at the right edge, and scrolls rows 1-24
// when it grows past row 24, exactly as if it had been printed. The graphics screen is the
// exception: there an entry keeps to its row, so that it never moves the picture around it.
#include "shell/console.h"

#include <algorithm>

#include "shell/line_entry.h"
#include "shell/numbers.h"

namespace weather {

namespace {

// Where an entry started on the screen; moves up when the entry makes the screen scroll.
struct EntryAnchor {
  int row;
  int column;
};

// The screen position of the character `index` places after the anchor. Past row 25 the
// position stays on row 25, where nothing scrolls and the line wraps onto itself.
std::pair<int, int> entryPosition(const Screen& screen, EntryAnchor anchor, std::size_t index) {
  const int width = screen.width();
  const long offset = anchor.column - 1 + static_cast<long>(index);
  const int row = static_cast<int>(anchor.row + offset / width);
  const int column = static_cast<int>(offset % width) + 1;
  return {std::min(row, Screen::kRows), column};
}

// Scrolls rows 1-24 until the end of a `length`-long entry (where the cursor stands once the
// last character is typed) fits on row 24, as printing that text would have done.
void makeRoomForEntry(Screen& screen, EntryAnchor& anchor, std::size_t length) {
  if (anchor.row > Screen::kScrollRows) return;
  const long offset = anchor.column - 1 + static_cast<long>(length);
  const long lastRow = anchor.row + offset / screen.width();
  for (long extra = lastRow - Screen::kScrollRows; extra > 0; --extra) {
    screen.scrollUp();
    --anchor.row;
  }
}

// The longest line an entry starting at `anchor` holds. On the graphics screen it ends before
// the row's last column: a character there takes the cursor to the next row, and a line ending
// on row 24 scrolls rows 1-24, moving a picture whose symbols are later removed by exclusive-or
// at the places they were drawn.
std::size_t entryCapacity(const Screen& screen, EntryAnchor anchor) {
  if (screen.mode() != ScreenMode::graphics) return kMaxEntryLength;
  const int room = std::max(0, screen.width() - anchor.column);
  return std::min(kMaxEntryLength, static_cast<std::size_t>(room));
}

// Blanks what an entry of `written` characters (prompt included) from `column` on row 25 left:
// the rest of the row, and its start too when the entry wrapped round onto it.
void blankBottomRowEntry(Screen& screen, int column, std::size_t written) {
  const bool wrapped =
      static_cast<std::size_t>(column - 1) + written > static_cast<std::size_t>(screen.width());
  for (int c = wrapped ? 1 : column; c <= screen.width(); ++c)
    screen.putCell(Screen::kRows, c, ' ');
}

// Redraws the entry after an edit: its characters, blanks where a longer earlier text stood,
// and the cursor at the editing position.
void drawEntry(Screen& screen, EntryAnchor& anchor, const LineEditor& editor,
               std::size_t& shownLength) {
  const std::string& text = editor.text();
  makeRoomForEntry(screen, anchor, text.size());
  for (std::size_t i = 0; i < std::max(text.size(), shownLength); ++i) {
    const auto [row, column] = entryPosition(screen, anchor, i);
    screen.putCell(row, column, i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
  }
  shownLength = text.size();
  const auto [row, column] = entryPosition(screen, anchor, editor.cursor());
  screen.moveCursor(row, column);
}

}  // namespace

Console::Console(Device& device, DisplayMode displayMode)
    : device_(device), displayMode_(displayMode) {}

std::string Console::enterText(std::string_view prompt, bool questionMark) {
  screen_.printText(prompt);
  if (questionMark) screen_.printText("? ");

  // The cursor is shown while the user types, whatever the program chose for its waits.
  const bool cursorWasShown = screen_.cursorVisible();
  screen_.setCursorVisible(true);
  EntryAnchor anchor{screen_.cursorRow(), screen_.cursorColumn()};
  LineEditor editor(entryCapacity(screen_, anchor));
  std::size_t shownLength = 0;
  for (;;) {
    const Key key = device_.waitKey(screen_);
    switch (editor.handleKey(key)) {
      case LineEditor::Result::changed:
        drawEntry(screen_, anchor, editor, shownLength);
        break;
      case LineEditor::Result::refused:
        device_.beep();
        break;
      case LineEditor::Result::ignored:
        break;
      case LineEditor::Result::done: {
        // Enter ends the line where the text ends, as printing it would have.
        const auto [row, column] = entryPosition(screen_, anchor, editor.text().size());
        screen_.moveCursor(row, column);
        screen_.newLine();
        screen_.setCursorVisible(cursorWasShown);
        return editor.text();
      }
    }
  }
}

float Console::enterNumber(std::string_view prompt, bool questionMark) {
  const int row = screen_.cursorRow(), column = screen_.cursorColumn();
  for (;;) {
    const std::string text = enterText(prompt, questionMark);
    if (isWholeNumberText(text)) return leadingNumber(text);
    if (row == Screen::kRows) {
      // On the bottom row, which never scrolls, the entry is asked again in its own place, on a
      // row cleared of everything it wrote.
      blankBottomRowEntry(screen_, column, prompt.size() + (questionMark ? 2 : 0) + text.size());
      screen_.moveCursor(row, column);
    } else {
      screen_.printLine("?Enter a number, please");
    }
  }
}

void Console::startProgram(std::string_view name) {
  device_.present(screen_);
  throw ProgramSwitch{std::string(name)};
}

}  // namespace weather
