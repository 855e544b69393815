// What the picture encoders' tests share: every storm-symbol update of the sample track at every
// cell size, each under a trace that names it.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/sample_screens.h"

namespace weather::samples {

// Calls `check` with the picture of every symbol placement's cells at every cell size, with a
// trace naming both.
template <typename Check>
void forEachSymbolUpdate(const MapSamples& map, Check check) {
  for (const CellSize cell : kCellSizes) {
    for (const SymbolPlacement& placement : map.placements) {
      SCOPED_TRACE(::testing::Message() << cell.width << "x" << cell.height << " cells at "
                                        << placement.around.row << "," << placement.around.column);
      ASSERT_GT(placement.cells.rows, 0);
      check(paintCells(placement.after, cell, placement.around));
    }
  }
}

}  // namespace weather::samples
