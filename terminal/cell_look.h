// What the terminal shows in each cell of a frame: a character and two palette indices. A view
// works the looks out from the screen model once per frame; the renderer diffs them against
// what it sent before and writes only what changed.
#pragma once

#include <array>
#include <cstdint>

#include "shell/screen.h"

namespace weather {

struct CellLook {
  char32_t ch = U' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The looks of every cell of a frame; rows 1-25, columns 1-80 as in the screen model.
class FrameLooks {
 public:
  CellLook& at(int row, int column) { return cells_[index(row, column)]; }
  const CellLook& at(int row, int column) const { return cells_[index(row, column)]; }

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * Screen::kMaxColumns + column - 1);
  }
  std::array<CellLook, Screen::kRows * Screen::kMaxColumns> cells_{};
};

// How the graphics screen's pixels are drawn in character cells.
enum class GraphicsView : std::uint8_t {
  braille,  // 2 x 4 dots a cell, each dot 4 x 2 pixels
  blocks,   // half blocks, for fonts without braille (the Linux console)
  sixel,    // real pixels (terminal/pixel_view.h), as sixel images
  kitty,    // real pixels, with the kitty graphics protocol
};

inline bool showsPixels(GraphicsView view) {
  return view == GraphicsView::sixel || view == GraphicsView::kitty;
}

// The look of a cell that a picture covers: no character view draws it.
inline constexpr char32_t kPictureCell = U'\uFFFF';

}  // namespace weather
