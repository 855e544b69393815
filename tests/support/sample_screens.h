// The screens the pixel encoders are checked and measured on: galeplot's map screen as it is
// first shown (the built map picture and the storm's name), and the storm symbol placed on it
// along a track, one placement at a time, with the cells each placement changes. For tests and
// benchmarks.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "galeplot/graphics.h"
#include "galeplot/map_screen.h"
#include "galeplot/projection.h"
#include "shell/screen.h"
#include "terminal/pixel_canvas.h"

namespace weather::samples {

// One placement of the storm symbol: the screen after it, the smallest rectangle of cells that
// holds every cell it changed (its lit pixels span at most 2 x 2 cells), and the 3 x 3 cells
// around those, the size an update of the symbol is budgeted for.
struct SymbolPlacement {
  ScreenMemory after;
  CellRect cells;
  CellRect around;
};

struct MapSamples {
  ScreenMemory map;
  std::vector<SymbolPlacement> placements;
};

// The smallest rectangle holding every changed cell; no rows and no columns when none changed.
inline CellRect changedBounds(const ChangedCells& changed) {
  int top = kCellRows + 1, left = kCellColumns + 1, bottom = 0, right = 0;
  for (int row = 1; row <= kCellRows; ++row) {
    for (int column = 1; column <= kCellColumns; ++column) {
      if (!changed.at(row, column)) continue;
      top = std::min(top, row), bottom = std::max(bottom, row);
      left = std::min(left, column), right = std::max(right, column);
    }
  }
  if (bottom == 0) return {.row = 1, .column = 1, .rows = 0, .columns = 0};
  return {.row = top, .column = left, .rows = bottom - top + 1, .columns = right - left + 1};
}

// The 3 x 3 cells with the rectangle (at most 3 x 3) in their middle, moved onto the grid at its
// edges.
inline CellRect threeByThreeAround(CellRect cells) {
  const int row = std::clamp(cells.row - (3 - cells.rows) / 2, 1, kCellRows - 2);
  const int column = std::clamp(cells.column - (3 - cells.columns) / 2, 1, kCellColumns - 2);
  return {.row = row, .column = column, .rows = 3, .columns = 3};
}

// The map screen as galeplot first shows it, from the picture file at `picturePath`, and the
// symbol placed at each position of a storm from east of the islands to the Gulf coast, and at a
// few more places; the symbols stay, as a track does. Throws when the picture cannot be used.
inline MapSamples mapSamples(const std::string& picturePath) {
  const galeplot::ScreenPicture picture = galeplot::readScreenPicture(picturePath);
  if (picture.problem) throw std::runtime_error(picturePath + ": " + *picture.problem);
  Screen screen;
  galeplot::Graphics graphics(screen);
  graphics.setGraphicsMode();
  const galeplot::Image symbol = galeplot::buildStormSymbol(graphics);
  graphics.setViewport(galeplot::kMapViewport);
  graphics.clearViewport();
  graphics.setWorldWindow(galeplot::kMapWindow);
  graphics.loadScreenImage(picture);
  screen.moveCursor(20, 9);
  screen.printText("HURRICANE DEMO");
  MapSamples samples{.map = screen.pixels(), .placements = {}};
  const float track[][2] = {{-55, 13},       {-59, 14.5f},    {-63, 16},    {-67, 18},
                            {-71, 19.5f},    {-75, 21},       {-78.5f, 23}, {-81, 25},
                            {-84, 27},       {-86.5f, 29.5f}, {-90.2f, 29}, {-93.7f, 30.3f},
                            {-61.4f, 10.6f}, {-49.9f, 22.2f}};
  for (const auto& position : track) {
    const ScreenMemory before = screen.pixels();
    graphics.placeImage(position[0], position[1], symbol);
    const CellRect cells = changedBounds(changedCells(before, screen.pixels()));
    samples.placements.push_back(
        {.after = screen.pixels(), .cells = cells, .around = threeByThreeAround(cells)});
  }
  return samples;
}

// The cell sizes the pictures are checked and measured at.
inline constexpr CellSize kCellSizes[] = {{8, 16}, {9, 19}, {10, 20}};

}  // namespace weather::samples
