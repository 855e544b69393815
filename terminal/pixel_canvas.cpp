// The graphics screen scaled to terminal cells, and the cells two frames differ in.
#include "terminal/pixel_canvas.h"

#include <algorithm>

namespace weather {

// The end is exclusive and capped at 26 and 81. For example, {24,79,3,3} becomes 2 x 2. A
// rectangle that misses the grid keeps its clamped corner with 0 rows and 0 columns, as {26,1,2,2}
// does.
CellRect clipToScreen(CellRect cells) {
  const int top = std::max(cells.row, 1);
  const int left = std::max(cells.column, 1);
  const int bottom = std::min(cells.row + cells.rows, kCellRows + 1);
  const int right = std::min(cells.column + cells.columns, kCellColumns + 1);
  if (bottom <= top || right <= left) return {.row = top, .column = left, .rows = 0, .columns = 0};
  return {.row = top, .column = left, .rows = bottom - top, .columns = right - left};
}

// The stride rounds up to whole bytes (13 wide gives 2). bits_ starts all zero, and light()
// rejects x >= width, so padding bits stay 0.
PixelImage::PixelImage(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_((static_cast<std::size_t>(width_) + 7) / 8),
      bits_(stride_ * static_cast<std::size_t>(height_)) {}

bool PixelImage::lit(int x, int y) const {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  // Bit 7 is the leftmost pixel, for example x = 12 reads byte 1 with mask 0x08.
  return (bits_[static_cast<std::size_t>(y) * stride_ + x / 8] & (0x80u >> (x % 8))) != 0;
}

void PixelImage::light(int x, int y) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
  bits_[static_cast<std::size_t>(y) * stride_ + x / 8] |=
      static_cast<std::uint8_t>(0x80u >> (x % 8));
}

std::span<const std::uint8_t> PixelImage::row(int y) const {
  return std::span(bits_).subspan(static_cast<std::size_t>(y) * stride_, stride_);
}

namespace {

// For each device pixel along one side of the picture, the screen pixel it shows: the cell's
// first screen pixel plus the device pixel's place in its cell scaled down to 8.
std::vector<int> sourcePixels(int firstCell, int cellCount, int side) {
  std::vector<int> source;
  source.reserve(static_cast<std::size_t>(cellCount) * side);
  for (int cell = 0; cell < cellCount; ++cell) {
    for (int d = 0; d < side; ++d) {
      // The row or column is 1-based, hence the - 1. At side 9, d = 0..8 maps to
      // 0,0,1,2,3,4,5,6,7, so screen pixel 0 takes two device pixels and pixel 7 takes one.
      source.push_back((firstCell - 1 + cell) * kCellPixels + d * kCellPixels / side);
    }
  }
  return source;
}

}  // namespace

// Clipping comes first, so sources never leave the screen. A clipped rectangle of 0 rows or 0
// columns gives an empty source list and an empty picture.
PixelImage paintCells(const ScreenMemory& memory, CellSize cell, CellRect cells) {
  const CellRect clipped = clipToScreen(cells);
  const int width = std::clamp(cell.width, 1, kMaxCellSide);
  const int height = std::clamp(cell.height, 1, kMaxCellSide);
  const std::vector<int> sourceX = sourcePixels(clipped.column, clipped.columns, width);
  const std::vector<int> sourceY = sourcePixels(clipped.row, clipped.rows, height);
  PixelImage image(static_cast<int>(sourceX.size()), static_cast<int>(sourceY.size()));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (pixelAt(memory, sourceX[x], sourceY[y])) image.light(x, y);
    }
  }
  return image;
}

bool ChangedCells::at(int row, int column) const {
  if (row < 1 || row > kCellRows || column < 1 || column > kCellColumns) return false;
  // Cells are stored row by row from (1,1), so (25,80) is bit 1999.
  return bits_[static_cast<std::size_t>((row - 1) * kCellColumns + column - 1)];
}

void ChangedCells::mark(int row, int column) {
  if (row < 1 || row > kCellRows || column < 1 || column > kCellColumns) return;
  bits_.set(static_cast<std::size_t>((row - 1) * kCellColumns + column - 1));
}

namespace {

bool cellDiffers(const ScreenMemory& before, const ScreenMemory& after, int row, int column) {
  // A cell is 8 pixels wide and starts at a multiple of 8, so each of its pixel rows is one byte.
  // Eight compares cover the cell.
  const int x = (column - 1) * kCellPixels;
  for (int y = (row - 1) * kCellPixels; y < row * kCellPixels; ++y) {
    const std::size_t at = byteOffset(x, y);
    if (before[at] != after[at]) return true;
  }
  return false;
}

}  // namespace

// Only the 2000 cells' bytes are compared, so bytes that no pixel uses never mark a cell.
ChangedCells changedCells(const ScreenMemory& before, const ScreenMemory& after) {
  ChangedCells changed;
  for (int row = 1; row <= kCellRows; ++row) {
    for (int column = 1; column <= kCellColumns; ++column) {
      if (cellDiffers(before, after, row, column)) changed.mark(row, column);
    }
  }
  return changed;
}

}  // namespace weather
