// The printing rules of the PC console, applied to the screen model. Everything that moves the
// cursor goes through putChar and newLine, so wrap and scroll behave alike for every caller.
#include "shell/screen.h"

#include <algorithm>

#include "shell/font.h"

namespace weather {

Screen::Screen() {
  clear();
}

Cell Screen::at(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > width_) return Cell{' ', 7, 0};
  return cells_[(row - 1) * kMaxColumns + (column - 1)];
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= width_; ++column) text += static_cast<char>(at(row, column).ch);
  return text;
}

void Screen::clear() {
  cells_.fill(blank());
  if (mode_ == ScreenMode::graphics) pixels_.fill(0);
  row_ = 1;
  column_ = 1;
}

void Screen::setColour(int fg, int bg) {
  fg_ = static_cast<std::uint8_t>(fg & 15);
  bg_ = static_cast<std::uint8_t>(bg & 15);
}

void Screen::setColour(int fg, int bg, int border) {
  setColour(fg, bg);
  border_ = static_cast<std::uint8_t>(border & 15);
}

void Screen::moveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, width_);
}

void Screen::moveCursor(int row, int column, bool visible) {
  moveCursor(row, column);
  cursorVisible_ = visible;
}

void Screen::setWidth(int columns) {
  const int width = columns <= 40 ? 40 : 80;
  if (width != width_) ++resetCount_;
  width_ = width;
  clear();
}

void Screen::setTextMode() {
  if (mode_ == ScreenMode::text) return;
  mode_ = ScreenMode::text;
  setWidth(80);
}

void Screen::setGraphicsMode() {
  mode_ = ScreenMode::graphics;
  width_ = 80;
  ++resetCount_;
  clear();
  backdrop_ = {};
}

void Screen::printText(std::string_view text) {
  for (char ch : text) putChar(static_cast<std::uint8_t>(ch));
}

void Screen::printLine(std::string_view text) {
  printText(text);
  newLine();
}

void Screen::newLine() {
  column_ = 1;
  if (row_ == kScrollRows) {
    scrollUp();
  } else if (row_ < kScrollRows) {
    ++row_;
  }
}

void Screen::putCell(int row, int column, std::uint8_t ch) {
  if (row < 1 || row > kRows || column < 1 || column > width_) return;
  writeCell(row, column, Cell{ch, fg_, bg_});
}

// A character replaces all 64 pixels of its cell: its glyph lit, the rest dark.
void Screen::writeCell(int row, int column, Cell value) {
  cell(row, column) = value;
  if (mode_ != ScreenMode::graphics) return;
  const Glyph& shape = glyph(value.ch);
  for (int y = 0; y < 8; ++y) pixels_[byteOffset(8 * (column - 1), 8 * (row - 1) + y)] = shape[y];
}

void Screen::scrollUp() {
  auto first = cells_.begin();
  std::move(first + kMaxColumns, first + kScrollRows * kMaxColumns, first);
  std::fill(first + (kScrollRows - 1) * kMaxColumns, first + kScrollRows * kMaxColumns, blank());
  if (mode_ == ScreenMode::graphics) {
    // Pixel rows of text rows 2-24 move up one text row; text row 24 comes in dark.
    const int lastPixelRow = 8 * kScrollRows - 1;
    for (int y = 0; y <= lastPixelRow; ++y) {
      for (int x = 0; x < kScreenWidth; x += 8) {
        pixels_[byteOffset(x, y)] = y + 8 <= lastPixelRow ? pixels_[byteOffset(x, y + 8)] : 0;
      }
    }
  }
  ++scrollCount_;
}

// A character written in the last column moves the cursor on at once, so a full row that is
// then ended leaves an empty row behind it.
void Screen::putChar(std::uint8_t ch) {
  writeCell(row_, column_, Cell{ch, fg_, bg_});
  if (++column_ > width_) newLine();
}

}  // namespace weather
