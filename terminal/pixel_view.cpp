// Changed cells are gathered row by row into runs, and runs on neighbouring rows that overlap
// into one rectangle, so a storm symbol or a readout goes as one small picture. Each picture is
// placed with an absolute cursor move, as terminals leave the cursor in different places after
// one.
#include "terminal/pixel_view.h"

#include <algorithm>
#include <vector>

#include "terminal/sixel.h"

namespace weather {

namespace {

std::string cursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Rectangles covering every changed cell of rows 1-24.
std::vector<CellRect> changedRects(const ChangedCells& changed) {
  std::vector<CellRect> rects;
  std::vector<CellRect> open;  // rectangles that reached the row above
  for (int row = 1; row <= PixelView::kPictureRows; ++row) {
    std::vector<CellRect> next;
    for (int column = 1; column <= Screen::kMaxColumns; ++column) {
      if (!changed.at(row, column)) continue;
      int last = column;
      while (last < Screen::kMaxColumns && changed.at(row, last + 1)) ++last;
      CellRect run{.row = row, .column = column, .rows = 1, .columns = last - column + 1};
      // A run under an open rectangle it overlaps grows that rectangle.
      for (auto it = open.begin(); it != open.end(); ++it) {
        const int left = std::min(it->column, run.column);
        const int right = std::max(it->column + it->columns, run.column + run.columns);
        if (run.column <= it->column + it->columns && it->column <= run.column + run.columns) {
          run = CellRect{
              .row = it->row, .column = left, .rows = row - it->row + 1, .columns = right - left};
          open.erase(it);
          break;
        }
      }
      next.push_back(run);
      column = last;
    }
    for (const CellRect& rect : open) rects.push_back(rect);
    open = std::move(next);
  }
  for (const CellRect& rect : open) rects.push_back(rect);
  return rects;
}

}  // namespace

bool PixelView::send(const Screen& screen, std::string& out) {
  const ScreenMemory& pixels = screen.pixels();
  const CellRect whole{.row = 1, .column = 1, .rows = kPictureRows, .columns = Screen::kMaxColumns};
  if (!shown_ || (view_ == GraphicsView::kitty && layers_.full())) {
    if (shown_) out += clear(view_);
    sendRect(pixels, whole, out);
    shown_ = true;
    layers_.forget();
    sent_ = pixels;
    return true;
  }
  const ChangedCells changed = changedCells(sent_, pixels);
  const std::vector<CellRect> rects = changedRects(changed);
  for (const CellRect& rect : rects) sendRect(pixels, rect, out);
  sent_ = pixels;
  return !rects.empty();
}

void PixelView::sendRect(const ScreenMemory& pixels, CellRect rect, std::string& out) {
  const PixelImage image = paintCells(pixels, cell_, rect);
  out += cursorTo(rect.row, rect.column);
  if (view_ == GraphicsView::sixel) {
    out += encodeSixel(image);
    return;
  }
  // The whole picture replaces the map's one placement; a small one is a layer above it.
  const bool whole = rect.rows == kPictureRows && rect.columns == Screen::kMaxColumns;
  out += kittyShow(encodePng(image), whole ? layers_.whole() : layers_.nextLayer());
}

std::string PixelView::clear(GraphicsView view) {
  return view == GraphicsView::kitty ? kittyDeleteAll() : std::string();
}

void PixelView::leave(std::string& out) {
  if (shown_) out += clear(view_);
  shown_ = false;
  layers_.forget();
}

}  // namespace weather
