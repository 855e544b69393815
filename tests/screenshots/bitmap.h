// One-bit pictures for the screenshot test: the model's screen memory as a plain bitmap, and the
// rule by which a pixel-exact terminal shows it, each 8 x 8 block of the screen filling one
// terminal cell of cw x ch device pixels (nearest neighbour).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace weather::screenshots {

// Pixels row by row, one byte each (0 dark, 1 lit); reads outside answer dark.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> lit;

  Bitmap() = default;
  Bitmap(int w, int h) : width(w), height(h), lit(static_cast<std::size_t>(w) * h, 0) {}
  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && lit[index(x, y)] != 0;
  }
  void set(int x, int y, bool on) {
    if (x >= 0 && y >= 0 && x < width && y < height) lit[index(x, y)] = on ? 1 : 0;
  }

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }
};

// The binary portable bitmap (P4) format: 1 is a lit pixel here, as the file's reader sees ink.
// readPbm returns an empty bitmap and says why in `error` for a file it cannot take.
Bitmap readPbm(const std::string& path, std::string& error);
bool writePbm(const std::string& path, const Bitmap& bitmap);

// The source pixel that device pixel `k` of a cell `cellSize` wide (or tall) shows: 8k/cellSize.
constexpr int sourceInCell(int k, int cellSize) {
  return 8 * k / cellSize;
}

// The first `rows` text rows of `screen` (8 pixels each) as a pixel-exact terminal shows them,
// 80 cells of cw x ch device pixels a row.
Bitmap scaleToCells(const Bitmap& screen, int rows, int cellWidth, int cellHeight);

}  // namespace weather::screenshots
