// The graphics screen as a terminal that shows images draws it: each 8 x 8 block of the 640 x 200
// screen fills one terminal cell of device pixels, so the picture lines up with the text grid.
// Also which cells differ between two frames, so a view can send only those.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shell/graphics_memory.h"

namespace weather {

// The text grid over the graphics screen; a cell is 8 x 8 screen pixels.
inline constexpr int kCellRows = 25;
inline constexpr int kCellColumns = 80;
inline constexpr int kCellPixels = 8;
// A cell side in device pixels is kept to 1-64: a terminal's odd reply can neither divide by zero
// nor ask for a picture of gigabytes.
inline constexpr int kMaxCellSide = 64;

// A terminal cell's size in device pixels; 0 where it is not known.
struct CellSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const CellSize&, const CellSize&) = default;
};

// A rectangle of cells: the first row (1-25) and column (1-80), and how many of each.
struct CellRect {
  int row;
  int column;
  int rows;
  int columns;
};
inline constexpr CellRect kWholeScreen{.row = 1, .column = 1, .rows = 25, .columns = 80};

// The part of the rectangle on the 25 x 80 grid; no rows and no columns when it misses it.
CellRect clipToScreen(CellRect cells);

// A colour as a sixel colour register takes it: red, green and blue in percent, 0-100.
struct Rgb {
  int red;
  int green;
  int blue;
};
// What an unlit and a lit pixel look like; white on black unless the caller says otherwise.
struct PixelColours {
  Rgb unlit{0, 0, 0};
  Rgb lit{100, 100, 100};
};

// A one-bit picture in device pixels. Rows of (width + 7) / 8 bytes, bit 7 the leftmost pixel,
// the bits past the right edge always 0: the layout of a one-bit PNG row.
class PixelImage {
 public:
  PixelImage() = default;
  PixelImage(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  // False outside the picture.
  bool lit(int x, int y) const;
  // Lights a pixel; one outside the picture is left alone.
  void light(int x, int y);
  // The bytes of pixel row y, 0 <= y < height.
  std::span<const std::uint8_t> row(int y) const;

  bool operator==(const PixelImage&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> bits_;
};

// The cells' pixels at the cell size, each 8 x 8 block filling exactly one cell by nearest
// neighbour (the source pixel for device pixel d of a cell is d * 8 / side), so every cell is
// scaled alike and cell edges fall on device-pixel edges. The rectangle is clipped to the grid;
// the picture is (columns * width) x (rows * height) pixels of what is left, empty when nothing
// is. Cell sides are kept to 1-kMaxCellSide.
PixelImage paintCells(const ScreenMemory& memory, CellSize cell, CellRect cells = kWholeScreen);

// The cells of the 25 x 80 grid whose pixels differ between two frames.
class ChangedCells {
 public:
  // Row 1-25, column 1-80; false outside the grid.
  bool at(int row, int column) const;
  void mark(int row, int column);
  bool any() const { return bits_.any(); }
  std::size_t count() const { return bits_.count(); }

 private:
  std::bitset<kCellRows * kCellColumns> bits_;
};

// A cell is the 8 bytes that hold its pixel rows y..y+7 at byte x / 8; the bytes of screen memory
// that no pixel uses (the last 192 of each half) belong to no cell.
ChangedCells changedCells(const ScreenMemory& before, const ScreenMemory& after);

}  // namespace weather
