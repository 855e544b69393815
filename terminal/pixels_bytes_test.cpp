// What the map screen costs to send: the whole map as galeplot first shows it, and one storm
// symbol placement (the cells it changed, and the 3 x 3 cells around them), as sixel and as
// kitty graphics, held to the budgets the views are designed to. The counts are exact bytes, not
// timings. bench/pixels_bytes prints the figures, the map with a track on it too.
#include <gtest/gtest.h>

#include "terminal/kitty.h"
#include "terminal/sixel.h"
#include "tests/support/sample_screens.h"

namespace weather {
namespace {

constexpr std::size_t kSymbolBudget = 300;
// Kilobytes of 1000 bytes, the stricter reading.
constexpr std::size_t kKittyMapBudget = 5000;
constexpr std::size_t kSixelMapBudget = 16000;

std::size_t sixelBytes(const PixelImage& image) {
  return encodeSixel(image).size();
}
// The whole map is image 1; an update is image 2 laid over it.
std::size_t kittyBytes(const PixelImage& image, const KittyPlacement& where) {
  return kittyShow(encodePng(image), where).size();
}
constexpr KittyPlacement kMap{.image = 1, .placement = 1};
constexpr KittyPlacement kOverlay{.image = 2, .placement = 1, .z = 1};

// The cell sizes of the terminals the views are made for; 8 x 16 is the smallest common one.
using samples::kCellSizes;

TEST(PixelsBytesTest, TheWholeMapAsFirstShownFitsItsBudget) {
  const samples::MapSamples map = samples::mapSamples(MAP_PICTURE);
  for (const CellSize cell : kCellSizes) {
    const PixelImage image = paintCells(map.map, cell);
    EXPECT_LE(sixelBytes(image), kSixelMapBudget) << cell.width << "x" << cell.height;
    EXPECT_LE(kittyBytes(image, kMap), kKittyMapBudget) << cell.width << "x" << cell.height;
  }
}

TEST(PixelsBytesTest, EverySymbolPlacementFitsItsBudget) {
  const samples::MapSamples map = samples::mapSamples(MAP_PICTURE);
  for (const samples::SymbolPlacement& placement : map.placements) {
    // The cells the symbol changed, and the 3 x 3 cells around them.
    for (const CellRect cells : {placement.cells, placement.around}) {
      ASSERT_GT(cells.rows, 0);
      ASSERT_LE(cells.rows, 3);
      ASSERT_LE(cells.columns, 3);
      for (const CellSize cell : kCellSizes) {
        SCOPED_TRACE(::testing::Message()
                     << cell.width << "x" << cell.height << ", " << cells.rows << "x"
                     << cells.columns << " cells at " << cells.row << "," << cells.column);
        const PixelImage image = paintCells(placement.after, cell, cells);
        EXPECT_LE(sixelBytes(image), kSymbolBudget);
        EXPECT_LE(kittyBytes(image, kOverlay), kSymbolBudget);
      }
    }
  }
}

}  // namespace
}  // namespace weather
