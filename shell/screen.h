// The PC screen as plain data: 25 rows of 40 or 80 code-page-437 cells with palette colours,
// a cursor, and the printing rules of the console. It knows no terminal; the device draws it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/graphics_memory.h"

namespace weather {

// One character cell: a code-page-437 byte and two palette indices (0-15).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// In graphics mode the screen is 640 x 200 one-bit pixels; the 80 x 25 text grid is kept as
// well, and every character printed is drawn into the 64 pixels of its cell.
enum class ScreenMode : std::uint8_t { text, graphics };

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kMaxColumns = 80;
  // The last row that scrolls; row 25 never does.
  static constexpr int kScrollRows = 24;

  Screen();

  int width() const { return width_; }
  ScreenMode mode() const { return mode_; }
  // Cursor position, 1-based like every row and column the programs name.
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  std::uint8_t foreground() const { return fg_; }
  std::uint8_t background() const { return bg_; }
  std::uint8_t border() const { return border_; }
  bool keyLabelsHidden() const { return keyLabelsHidden_; }
  // Counts every scroll of rows 1-24 since the screen was made; the terminal view compares
  // it with the count it last drew to send a scroll in place of a repaint.
  std::uint64_t scrollCount() const { return scrollCount_; }
  // Counts every change of width or mode; a view repaints everything when it changes.
  std::uint64_t resetCount() const { return resetCount_; }

  // The cell at a 1-based position; positions outside the screen give a blank cell.
  Cell at(int row, int column) const;
  // One row's characters, as code-page-437 bytes, `width()` long.
  std::string rowText(int row) const;

  void clear();
  void setColour(int fg, int bg);
  void setColour(int fg, int bg, int border);
  // Clamps into the screen; a row past 25 or a column past the width stands at the edge.
  void moveCursor(int row, int column);
  void moveCursor(int row, int column, bool visible);
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  void setWidth(int columns);
  void setTextMode();
  // The graphics screen: every pixel dark, the text grid blank, 80 columns.
  void setGraphicsMode();
  // The graphics screen's memory, for the graphics services to draw in.
  const ScreenMemory& pixels() const { return pixels_; }
  ScreenMemory& pixels() { return pixels_; }
  // The picture loaded onto the graphics screen, as it came (dark until one is): what was drawn
  // over it since, a storm symbol or a track, is what differs from it.
  const ScreenMemory& backdrop() const { return backdrop_; }
  void keepAsBackdrop() { backdrop_ = pixels_; }
  void hideKeyLabels() { keyLabelsHidden_ = true; }

  void printText(std::string_view text);
  void printLine(std::string_view text);
  // The line end of the console: column 1 of the next row, scrolling rows 1-24 past row 24.
  void newLine();
  // Writes one cell at a position without moving the cursor or scrolling (line entry uses it
  // to redraw what it already printed).
  void putCell(int row, int column, std::uint8_t ch);
  // Scrolls rows 1-24 up by one; row 24 comes in blank in the current colours.
  void scrollUp();

 private:
  Cell& cell(int row, int column) { return cells_[(row - 1) * kMaxColumns + (column - 1)]; }
  Cell blank() const { return Cell{' ', fg_, bg_}; }
  void putChar(std::uint8_t ch);
  // Writes a cell of the text grid, and in graphics mode its glyph into the pixels.
  void writeCell(int row, int column, Cell cell);

  std::array<Cell, kRows * kMaxColumns> cells_{};
  ScreenMemory pixels_{};
  ScreenMemory backdrop_{};
  int width_ = 80;
  ScreenMode mode_ = ScreenMode::text;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  std::uint8_t border_ = 0;
  bool keyLabelsHidden_ = false;
  std::uint64_t scrollCount_ = 0;
  std::uint64_t resetCount_ = 0;
};

}  // namespace weather
