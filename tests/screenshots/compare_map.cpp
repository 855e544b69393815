// Compares a terminal's screenshot with what a pixel-exact terminal must show of the map screen.
// The expected screen (expected_map's PBM) is scaled to 80 cells of cw x ch device pixels a row;
// the screenshot's text area starts at (ox, oy) and a pixel counts as lit at 50 % brightness.
//
//   compare_map SHOT.png EXPECTED.pbm CW CH OX OY DIFF.png
//     First row 25, which the terminal shows as text: the cells that hold a glyph must have ink
//     and the blank ones none. That proves the text area's offset and cell size before any
//     pixel is judged (exit 3 when it does not hold). Then rows 1-24, pixel by pixel: the count
//     of differing pixels is printed and, when there are any, DIFF.png shows them (red: lit only
//     in the expected picture, cyan: lit only in the screenshot, grey: lit in both); exit 1.
//   compare_map --synthesize EXPECTED.pbm CW CH OX OY OUT.png [X Y]
//     Writes the screenshot a pixel-exact terminal would give, the text area at (ox, oy) in a
//     border as wide, optionally with device pixel (X, Y) of the text area flipped: the
//     harness's own check.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/screenshots/bitmap.h"

namespace weather::screenshots {
namespace {

constexpr int kColumns = 80;
constexpr int kPictureRows = 24;  // rows 1-24 are shown as pixels, row 25 as text

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kDark{0, 0, 0}, kBoth{128, 128, 128}, kExpectedOnly{255, 0, 0},
    kShotOnly{0, 255, 255}, kLit{170, 170, 170};

// The picture thresholded at half brightness (lit at 128 and over, grey as libpng weighs it).
Bitmap readScreenshot(const std::string& path, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    return {};
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    return {};
  }
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
  for (std::size_t i = 0; i < grey.size(); ++i) bitmap.lit[i] = grey[i] >= 128 ? 1 : 0;
  return bitmap;
}

bool writeRgb(const std::string& path, int width, int height, const std::vector<Rgb>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool anyLit(const Bitmap& bitmap, int x0, int y0, int width, int height) {
  for (int y = y0; y < y0 + height; ++y) {
    for (int x = x0; x < x0 + width; ++x) {
      if (bitmap.at(x, y)) return true;
    }
  }
  return false;
}

struct Layout {
  int cellWidth, cellHeight, left, top;
};

// Row 25's cells with ink in the screenshot against those whose glyph has ink in the model;
// returns the columns that disagree, printed as "c+" (ink missing) or "c-" (unexpected ink).
std::string textRowMismatches(const Bitmap& shot, const Bitmap& expected, const Layout& at,
                              int& cellsWithText) {
  std::string mismatches;
  cellsWithText = 0;
  for (int column = 0; column < kColumns; ++column) {
    const bool text = anyLit(expected, 8 * column, 8 * kPictureRows, 8, 8);
    const bool ink = anyLit(shot, at.left + column * at.cellWidth,
                            at.top + kPictureRows * at.cellHeight, at.cellWidth, at.cellHeight);
    cellsWithText += text ? 1 : 0;
    if (text != ink) mismatches += " " + std::to_string(column + 1) + (text ? "+" : "-");
  }
  return mismatches;
}

int compare(const std::string& shotPath, const Bitmap& expected, const Layout& at,
            const std::string& differencePath) {
  std::string error;
  const Bitmap shot = readScreenshot(shotPath, error);
  if (shot.width == 0) {
    std::fprintf(stderr, "compare_map: %s\n", error.c_str());
    return 2;
  }
  if (shot.width < at.left + kColumns * at.cellWidth ||
      shot.height < at.top + (kPictureRows + 1) * at.cellHeight) {
    std::fprintf(
        stderr, "compare_map: %s is %d x %d, too small for 80 x 25 cells of %d x %d at %d,%d\n",
        shotPath.c_str(), shot.width, shot.height, at.cellWidth, at.cellHeight, at.left, at.top);
    return 3;
  }
  int cellsWithText = 0;
  const std::string mismatches = textRowMismatches(shot, expected, at, cellsWithText);
  if (!mismatches.empty()) {
    std::printf(
        "row 25 does not match the model's text in columns (+ ink missing, - ink not "
        "expected):%s\n",
        mismatches.c_str());
    std::printf("the text area is not at %d,%d with cells of %d x %d\n", at.left, at.top,
                at.cellWidth, at.cellHeight);
    return 3;
  }
  std::printf(
      "row 25: ink in exactly the model's %d text cells: text area at %d,%d, cells %d x %d\n",
      cellsWithText, at.left, at.top, at.cellWidth, at.cellHeight);

  const Bitmap want = scaleToCells(expected, kPictureRows, at.cellWidth, at.cellHeight);
  std::vector<Rgb> difference(want.lit.size());
  long differing = 0;
  int differingCells = 0;
  std::vector<std::uint8_t> cellDiffers(kColumns * kPictureRows, 0);
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      const bool wanted = want.at(x, y), seen = shot.at(at.left + x, at.top + y);
      difference[static_cast<std::size_t>(y) * want.width + x] =
          wanted == seen ? (wanted ? kBoth : kDark) : (wanted ? kExpectedOnly : kShotOnly);
      if (wanted == seen) continue;
      ++differing;
      std::uint8_t& cell = cellDiffers[(y / at.cellHeight) * kColumns + x / at.cellWidth];
      differingCells += cell == 0 ? 1 : 0;
      cell = 1;
    }
  }
  std::printf("rows 1-24: %ld differing pixels of %d x %d (%d of %d cells differ)\n", differing,
              want.width, want.height, differingCells, kColumns * kPictureRows);
  if (differing == 0) return 0;
  if (!writeRgb(differencePath, want.width, want.height, difference)) {
    std::fprintf(stderr, "compare_map: cannot write %s\n", differencePath.c_str());
    return 2;
  }
  std::printf("difference picture: %s\n", differencePath.c_str());
  return 1;
}

int synthesize(const Bitmap& expected, const Layout& at, const std::string& outPath,
               const int* flip) {
  const Bitmap shown = scaleToCells(expected, kPictureRows + 1, at.cellWidth, at.cellHeight);
  const int width = shown.width + 2 * at.left, height = shown.height + 2 * at.top;
  std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height, kDark);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      bool lit = shown.at(x, y);
      if (flip != nullptr && x == flip[0] && y == flip[1]) lit = !lit;
      if (lit) pixels[static_cast<std::size_t>(at.top + y) * width + at.left + x] = kLit;
    }
  }
  if (!writeRgb(outPath, width, height, pixels)) {
    std::fprintf(stderr, "compare_map: cannot write %s\n", outPath.c_str());
    return 2;
  }
  return 0;
}

// A whole number from an argument, or -1.
int number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 0 && value <= 10000 ? static_cast<int>(value) : -1;
}

int run(int argc, char** argv) {
  // Both forms have the cell size and offset in arguments 3-6 and the picture to write in 7.
  const bool synthesizing = argc > 1 && std::string(argv[1]) == "--synthesize";
  std::vector<int> numbers;
  for (int i = 3; i < argc; ++i) {
    if (i != 7) numbers.push_back(number(argv[i]));
  }
  bool valid = argc == 8 || (synthesizing && argc == 10);
  for (const int n : numbers) valid = valid && n >= 0;
  if (!valid || numbers[0] == 0 || numbers[1] == 0) {
    std::fprintf(stderr,
                 "usage: compare_map SHOT.png EXPECTED.pbm CW CH OX OY DIFF.png\n"
                 "       compare_map --synthesize EXPECTED.pbm CW CH OX OY OUT.png [X Y]\n");
    return 2;
  }
  const Layout at{numbers[0], numbers[1], numbers[2], numbers[3]};
  std::string error;
  const Bitmap expected = readPbm(argv[2], error);
  if (expected.width != 640 || expected.height != 200) {
    std::fprintf(stderr, "compare_map: %s\n",
                 error.empty() ? "the expected picture is not 640 x 200" : error.c_str());
    return 2;
  }
  if (synthesizing) return synthesize(expected, at, argv[7], argc == 10 ? &numbers[4] : nullptr);
  return compare(argv[1], expected, at, argv[7]);
}

}  // namespace
}  // namespace weather::screenshots

int main(int argc, char** argv) {
  return weather::screenshots::run(argc, argv);
}
