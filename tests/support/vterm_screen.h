// A terminal emulator (libvterm) to read back what the suite or another writer sent: feed it
// bytes, then read its cells, rows, cursor and modes as plain values.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace weather::testing {

// One terminal cell as the emulator shows it. Colours are ANSI palette indices (0-15), or -1 for
// the terminal's default colour.
struct TermCell {
  std::string text;  // UTF-8; empty for a cell nothing was written to
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blank() const { return text.empty() || text == " " || text == "\u00a0"; }
  // Cells are equal when a person sees them alike: a blank shows only its background.
  friend bool operator==(const TermCell& a, const TermCell& b) {
    if (a.blank() && b.blank()) return a.bg == b.bg;
    return a.text == b.text && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold;
  }
};

// The emulator's screen at one moment. Rows and columns are 1-based, like the suite's own.
struct TermScreen {
  int rows = 0;
  int columns = 0;
  std::vector<TermCell> cells;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;
  bool altScreen = false;

  const TermCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  // A row's text, blank cells as spaces, trailing spaces removed.
  std::string rowText(int row) const;
  bool contains(std::string_view text) const;
  // Every row, numbered, with the cursor: for failure messages.
  std::string picture() const;
  // The same to the eye: the cells, the screen in use, and the cursor where it is shown (a
  // hidden cursor stands wherever the last write left it).
  friend bool operator==(const TermScreen& a, const TermScreen& b);
};

struct VtermOptions {
  // As on a 16-colour terminal: bold with colour n shows colour n + 8.
  bool boldIsBright = false;
  // Where the replies the terminal sends on its own (to a status request) go; none: dropped.
  std::function<void(std::string_view)> reply;
};

class VtermReader {
 public:
  VtermReader(int rows, int columns, VtermOptions options = {});
  ~VtermReader();
  VtermReader(const VtermReader&) = delete;
  VtermReader& operator=(const VtermReader&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);

  TermCell cell(int row, int column) const;
  TermScreen screen() const;
  std::string rowText(int row) const { return screen().rowText(row); }
  // The cursor's row and column, 1-based.
  std::pair<int, int> cursor() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }

 private:
  struct Terminal;

  std::unique_ptr<Terminal> terminal_;
  VtermOptions options_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
};

// The PC palette index the suite's screen model uses for an ANSI index the terminal shows (the
// two orders differ: PC 1 blue is ANSI 4, PC 14 yellow is ANSI 11, and so on); -1 stays -1.
int pcColour(int ansiIndex);

}  // namespace weather::testing
