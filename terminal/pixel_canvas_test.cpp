// The graphics screen scaled to terminal cells: where a screen pixel lands at each cell size,
// rectangles of cells and their clipping, and the cells two frames differ in.
#include "terminal/pixel_canvas.h"

#include <gtest/gtest.h>

#include <random>

namespace weather {
namespace {

struct DeviceRect {
  int left, top, right, bottom;  // corners included
};

struct Landing {
  CellSize cell;
  int x, y;           // the one lit screen pixel
  DeviceRect device;  // the device pixels it fills in the whole-screen picture
};

// Pixels on the edges of cells: the first and last pixel of a cell's 8 take the rounding's
// short or long share, and the next cell starts right after the previous one ends.
constexpr Landing kLandings[] = {
    {{8, 16}, 0, 0, {0, 0, 0, 1}},      {{8, 16}, 7, 7, {7, 14, 7, 15}},
    {{8, 16}, 8, 8, {8, 16, 8, 17}},    {{8, 16}, 639, 199, {639, 398, 639, 399}},
    {{9, 19}, 0, 0, {0, 0, 1, 2}},      {{9, 19}, 7, 7, {8, 17, 8, 18}},
    {{9, 19}, 8, 8, {9, 19, 10, 21}},   {{9, 19}, 639, 199, {719, 473, 719, 474}},
    {{10, 20}, 0, 0, {0, 0, 1, 2}},     {{10, 20}, 7, 7, {9, 18, 9, 19}},
    {{10, 20}, 8, 8, {10, 20, 11, 22}}, {{10, 20}, 639, 199, {799, 498, 799, 499}},
};

TEST(PixelCanvasTest, AScreenPixelFillsItsShareOfItsCell) {
  for (const Landing& c : kLandings) {
    SCOPED_TRACE(::testing::Message()
                 << c.cell.width << "x" << c.cell.height << " pixel " << c.x << "," << c.y);
    ScreenMemory memory{};
    setPixel(memory, c.x, c.y, true);
    const PixelImage image = paintCells(memory, c.cell);
    ASSERT_EQ(image.width(), 80 * c.cell.width);
    ASSERT_EQ(image.height(), 25 * c.cell.height);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (!image.lit(x, y)) continue;
        ++lit;
        EXPECT_TRUE(x >= c.device.left && x <= c.device.right && y >= c.device.top &&
                    y <= c.device.bottom)
            << "stray device pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(lit, (c.device.right - c.device.left + 1) * (c.device.bottom - c.device.top + 1));
  }
}

TEST(PixelCanvasTest, EightByEightCellsShowTheScreenAsItIs) {
  std::mt19937 random(7);
  ScreenMemory memory{};
  for (auto& byte : memory) byte = static_cast<std::uint8_t>(random());
  const PixelImage image = paintCells(memory, {8, 8});
  ASSERT_EQ(image.width(), 640);
  ASSERT_EQ(image.height(), 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(image.lit(x, y), pixelAt(memory, x, y)) << x << "," << y;
  }
}

TEST(PixelCanvasTest, ARectangleOfCellsStartsAtItsFirstCell) {
  ScreenMemory memory{};
  setPixel(memory, 16, 8, true);   // first pixel of row 2, column 3
  setPixel(memory, 15, 8, true);   // last pixel of column 2: outside
  setPixel(memory, 39, 31, true);  // last pixel of row 4, column 5
  const PixelImage image =
      paintCells(memory, {10, 20}, {.row = 2, .column = 3, .rows = 3, .columns = 3});
  ASSERT_EQ(image.width(), 30);
  ASSERT_EQ(image.height(), 60);
  PixelImage expected(30, 60);
  for (int y = 0; y <= 2; ++y) {
    for (int x = 0; x <= 1; ++x) expected.light(x, y);
  }
  for (int y = 58; y <= 59; ++y) expected.light(29, y);
  EXPECT_EQ(image, expected);
}

struct Clip {
  CellRect asked;
  CellRect clipped;
};

TEST(PixelCanvasTest, RectanglesAreClippedToTheGrid) {
  constexpr Clip kClips[] = {
      {{1, 1, 25, 80}, {1, 1, 25, 80}}, {{24, 79, 3, 3}, {24, 79, 2, 2}},
      {{0, -1, 3, 4}, {1, 1, 2, 2}},    {{26, 1, 2, 2}, {26, 1, 0, 0}},
      {{5, 5, 0, 3}, {5, 5, 0, 0}},     {{5, 5, -2, 3}, {5, 5, 0, 0}},
  };
  for (const Clip& c : kClips) {
    const CellRect r = clipToScreen(c.asked);
    EXPECT_EQ((std::array{r.row, r.column, r.rows, r.columns}),
              (std::array{c.clipped.row, c.clipped.column, c.clipped.rows, c.clipped.columns}))
        << c.asked.row << "," << c.asked.column << " " << c.asked.rows << "x" << c.asked.columns;
  }
  ScreenMemory memory{};
  EXPECT_TRUE(paintCells(memory, {9, 19}, {26, 1, 2, 2}).empty());
  const PixelImage corner = paintCells(memory, {9, 19}, {24, 79, 3, 3});
  EXPECT_EQ(corner.width(), 18);
  EXPECT_EQ(corner.height(), 38);
}

TEST(PixelCanvasTest, CellSidesAreKeptToOneToSixtyFour) {
  ScreenMemory memory{};
  const PixelImage small = paintCells(memory, {0, -3}, {1, 1, 2, 3});
  EXPECT_EQ(small.width(), 3);
  EXPECT_EQ(small.height(), 2);
  const PixelImage large = paintCells(memory, {1000, 65}, {1, 1, 1, 1});
  EXPECT_EQ(large.width(), 64);
  EXPECT_EQ(large.height(), 64);
}

struct Change {
  int x, y;  // the screen pixel changed
  int row, column;
};

TEST(PixelCanvasTest, AChangedPixelMarksItsCellAlone) {
  // Cell corners, both halves of the interleaved memory, and both sides of cell borders.
  constexpr Change kChanges[] = {{0, 0, 1, 1},      {7, 7, 1, 1},       {8, 7, 1, 2},
                                 {7, 8, 2, 1},      {320, 101, 13, 41}, {639, 199, 25, 80},
                                 {632, 192, 25, 80}};
  ScreenMemory before{};
  EXPECT_FALSE(changedCells(before, before).any());
  for (const Change& c : kChanges) {
    ScreenMemory after = before;
    setPixel(after, c.x, c.y, true);
    const ChangedCells changed = changedCells(before, after);
    EXPECT_EQ(changed.count(), 1u) << c.x << "," << c.y;
    EXPECT_TRUE(changed.at(c.row, c.column)) << c.x << "," << c.y;
  }
}

TEST(PixelCanvasTest, MemoryNoPixelUsesChangesNoCell) {
  ScreenMemory before{};
  ScreenMemory after{};
  for (std::size_t at = 8000; at < 8192; ++at) after[at] = after[at + 8192] = 0xFF;
  EXPECT_FALSE(changedCells(before, after).any());
  after[7999] = 1;   // pixel row 198, last byte
  after[16191] = 1;  // pixel row 199, last byte
  const ChangedCells changed = changedCells(before, after);
  EXPECT_EQ(changed.count(), 1u);
  EXPECT_TRUE(changed.at(25, 80));
}

}  // namespace
}  // namespace weather
