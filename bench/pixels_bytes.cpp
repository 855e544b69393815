// Bytes the pixel views would send for galeplot's map screen, as sixel and as kitty graphics, at
// the common cell sizes: the whole map as first shown, the whole map again with a track of
// symbols on it (a full redraw later on), and one symbol placement: the cells it changed, and
// the 3 x 3 cells around them.
//
//   pixels_bytes [hur3.pic]      (the build's bin/hur3.pic unless told)
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "terminal/kitty.h"
#include "terminal/sixel.h"
#include "tests/support/sample_screens.h"

namespace {

using namespace weather;

struct Bytes {
  std::size_t sixel, kitty;
};

Bytes encoded(const PixelImage& image, const KittyPlacement& where) {
  return {encodeSixel(image).size(), kittyShow(encodePng(image), where).size()};
}

Bytes largest(Bytes a, Bytes b) {
  return {std::max(a.sixel, b.sixel), std::max(a.kitty, b.kitty)};
}

void printRow(const char* what, CellSize cell, Bytes bytes) {
  std::printf("%-34s %2dx%-2d %8zu %8zu\n", what, cell.width, cell.height, bytes.sixel,
              bytes.kitty);
}

void printCellSize(const samples::MapSamples& map, CellSize cell) {
  constexpr KittyPlacement kMap{.image = 1, .placement = 1};
  constexpr KittyPlacement kOverlay{.image = 2, .placement = 1, .z = 1};
  printRow("whole map, as first shown", cell, encoded(paintCells(map.map, cell), kMap));
  printRow("whole map with the track", cell,
           encoded(paintCells(map.placements.back().after, cell), kMap));
  Bytes changed{0, 0}, around{0, 0};
  for (const samples::SymbolPlacement& placement : map.placements) {
    changed =
        largest(changed, encoded(paintCells(placement.after, cell, placement.cells), kOverlay));
    around =
        largest(around, encoded(paintCells(placement.after, cell, placement.around), kOverlay));
  }
  printRow("symbol, its changed cells", cell, changed);
  printRow("symbol, 3x3 cells around it", cell, around);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string picture = argc > 1 ? argv[1] : MAP_PICTURE;
  try {
    const samples::MapSamples map = samples::mapSamples(picture);
    std::printf("%-34s %5s %8s %8s\n", "bytes sent", "cell", "sixel", "kitty");
    for (const CellSize cell : {CellSize{8, 16}, CellSize{9, 19}, CellSize{10, 20}}) {
      printCellSize(map, cell);
    }
    std::printf("(symbol: the largest of %zu placements; kitty sends it as an overlay, z=1)\n",
                map.placements.size());
  } catch (const std::exception& problem) {
    std::fprintf(stderr, "pixels_bytes: %s\n", problem.what());
    return 1;
  }
  return 0;
}
