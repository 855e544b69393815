// Holds a page's drawing against the picture of the page's copy of the screen. The browser test
// gives it every message the page received, in order, and a PNG of what the page drew: the
// canvas's drawing buffer, or a screenshot with the canvas somewhere in it.
//
//   canvas_check MESSAGES DRAWN.png [X Y SCALE] [DIFF.png]
//     MESSAGES: each message as a 4-byte big-endian length and its bytes. Without X Y SCALE the
//     PNG is the drawing buffer, its scale read off its size; with them, the canvas lies at device
//     pixel (X, Y) of the PNG, SCALE device pixels to a PC pixel across and twice that down.
//     Prints the copy's mode, cursor and text rows (UTF-8; on the graphics screen the cells whose
//     pixels are a glyph of the font), then the differing pixels against the
//     picture with the cursor lit and dark, the fewer counting. Exit 0 when no pixel differs, 1
//     when some do (DIFF.png marks them in red), 2 when the input cannot be read.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/cp437.h"
#include "web/page_picture.h"

namespace weather::wire {
namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
};

bool readPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
}

bool writePng(const std::string& path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

// The graphics screen's text is only pixels: a cell whose pixels are a glyph of the font reads as
// that character (a dark cell as a blank), any other as -1.
int characterAt(const ScreenMemory& memory, const Hello& hello, int row, int column) {
  std::array<std::uint8_t, 8> cell{};
  for (int line = 0; line < 8; ++line) {
    cell[line] = memory[byteOffset((column - 1) * 8, (row - 1) * 8 + line)];
  }
  if (cell == std::array<std::uint8_t, 8>{}) return ' ';
  for (int code = 0; code < 256; ++code) {
    if (std::equal(cell.begin(), cell.end(), hello.font.begin() + code * 8)) return code;
  }
  return -1;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "canvas_check: %s\n", why.c_str());
  return 2;
}

int run(int argc, char** argv) {
  if (argc != 3 && argc != 4 && argc != 6 && argc != 7) {
    return fail("usage: canvas_check MESSAGES DRAWN.png [X Y SCALE] [DIFF.png]");
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  PageScreen page;
  Hello hello;
  bool greeted = false;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes.size() - at < 4) return fail("a message's length is cut short");
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(bytes[at + i]);
    at += 4;
    if (bytes.size() - at < length) return fail("a message is cut short");
    const auto message = decodeSessionMessage(std::string_view(bytes).substr(at, length), page);
    if (!message) return fail("a message the page should not have taken");
    if (message->kind == Kind::hello) hello = message->hello, greeted = true;
    at += length;
  }
  if (!greeted) return fail("no hello");

  Image drawn;
  if (!readPng(argv[2], drawn)) return fail(std::string("cannot read ") + argv[2]);
  int left = 0, top = 0, scale = drawn.width / kScreenWidth;
  if (argc >= 6) left = std::atoi(argv[3]), top = std::atoi(argv[4]), scale = std::atoi(argv[5]);
  const int width = kScreenWidth * scale, height = kScreenHeight * 2 * scale;
  if (scale < 1 || left < 0 || top < 0 || left + width > drawn.width ||
      top + height > drawn.height ||
      (argc < 6 && (drawn.width != width || drawn.height != height))) {
    return fail("the drawing is not the screen at a whole scale of 1 x 2");
  }

  std::printf("mode %d\ncursor %d %d %s\n", static_cast<int>(page.mode), page.cursorRow,
              page.cursorColumn, page.cursorShown ? "shown" : "hidden");
  const int columns = page.mode == Mode::text40 ? 40 : Screen::kMaxColumns;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string text;
    for (int column = 1; column <= columns; ++column) {
      const int ch = page.mode == Mode::graphics ? characterAt(page.memory, hello, row, column)
                                                 : page.at(row, column).ch;
      appendUtf8(text, ch < 0 ? U'\uFFFD' : cp437ToUnicode(static_cast<std::uint8_t>(ch)));
    }
    std::printf("row %02d |%s|\n", row, text.c_str());
  }

  Image diff = drawn;
  int fewest = -1;
  for (const bool cursorLit : {true, false}) {
    const auto expected = pagePicture(page, hello, cursorLit);
    int differing = 0;
    Image marked = drawn;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::size_t shown = static_cast<std::size_t>(top + y) * drawn.width + left + x;
        if (drawn.pixels[shown] == expected[(y / (2 * scale)) * kScreenWidth + x / scale]) continue;
        ++differing;
        marked.pixels[shown] = Rgb{255, 0, 0};
      }
    }
    std::printf("differing %d (cursor %s)\n", differing, cursorLit ? "lit" : "dark");
    if (fewest < 0 || differing < fewest) fewest = differing, diff = marked;
  }
  if (fewest > 0 && (argc == 4 || argc == 7)) writePng(argv[argc - 1], diff);
  return fewest == 0 ? 0 : 1;
}

}  // namespace
}  // namespace weather::wire

int main(int argc, char** argv) {
  return weather::wire::run(argc, argv);
}
