#include "web/page_picture.h"

namespace weather::wire {

std::vector<Rgb> pagePicture(const PageScreen& page, const Hello& hello, bool cursorLit) {
  std::vector<Rgb> out(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  if (page.mode == Mode::graphics) {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        out[static_cast<std::size_t>(y) * kScreenWidth + x] =
            hello.palette[pixelAt(page.memory, x, y) ? 15 : 0];
      }
    }
    return out;
  }
  const int columns = page.mode == Mode::text40 ? 40 : Screen::kMaxColumns;
  const int wide = page.mode == Mode::text40 ? 2 : 1;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = page.at(row, column);
      const bool cursorHere =
          page.cursorShown && cursorLit && row == page.cursorRow && column == page.cursorColumn;
      for (int line = 0; line < 8; ++line) {
        const unsigned bits = cursorHere && line >= 6 ? 0xFFu : hello.font[cell.ch * 8u + line];
        const int y = (row - 1) * 8 + line;
        for (int x = 0; x < 8 * wide; ++x) {
          const bool ink = (bits & (0x80u >> (x / wide))) != 0;
          out[static_cast<std::size_t>(y) * kScreenWidth + (column - 1) * 8 * wide + x] =
              hello.palette[ink ? cell.fg : cell.bg];
        }
      }
    }
  }
  return out;
}

}  // namespace weather::wire
