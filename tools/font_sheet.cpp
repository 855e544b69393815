// Draws the 8 x 8 character set as pictures to judge it by eye; the suite's build leaves it out.
//
//   g++ -std=c++20 -Wall -Wextra -Werror -I. tools/font_sheet.cpp shell/font.cpp -o /tmp/font_sheet
//   /tmp/font_sheet /tmp/font
//
// writes <prefix>-sheet1.png and <prefix>-sheet2.png (codes 0-127 and 128-255, 16 to a row,
// on a grid), <prefix>-text.png (sample text set solid, cell against cell, as the screen shows
// it) and <prefix>-sheet.txt (all 256 as '#' and '.'). Pixels are drawn four wide and nine tall,
// close to the shape of the 640 x 200 screen's pixels on a 4:3 display.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shell/font.h"
#include "tools/png_writer.h"

namespace {

using weather::tools::writePng;

constexpr int kScaleX = 4;
constexpr int kScaleY = 9;

struct Canvas {
  int width, height;
  std::vector<std::uint8_t> grey;
  Canvas(int w, int h, std::uint8_t background) : width(w), height(h), grey(w * h, background) {}
  void dot(int x, int y, std::uint8_t shade) {
    for (int dy = 0; dy < kScaleY; ++dy) {
      for (int dx = 0; dx < kScaleX; ++dx) {
        grey[(y * kScaleY + dy) * width + x * kScaleX + dx] = shade;
      }
    }
  }
  void glyphAt(int x, int y, std::uint8_t code, std::uint8_t ink, std::uint8_t paper) {
    const weather::Glyph& g = weather::glyph(code);
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) dot(x + c, y + r, (g[r] >> (7 - c)) & 1 ? ink : paper);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string prefix = argc > 1 ? argv[1] : "/tmp/font";

  // The sheet in two halves, codes 0-127 and 128-255: each glyph on a black cell, a grey
  // grid pixel between cells.
  constexpr int kPitch = 9;
  for (int half = 0; half < 2; ++half) {
    Canvas sheet(16 * kPitch * kScaleX + kScaleX, 8 * kPitch * kScaleY + kScaleY, 90);
    for (int i = 0; i < 128; ++i) {
      sheet.glyphAt(1 + i % 16 * kPitch, 1 + i / 16 * kPitch,
                    static_cast<std::uint8_t>(half * 128 + i), 255, 0);
    }
    writePng(prefix + "-sheet" + std::to_string(half + 1) + ".png", sheet.width, sheet.height,
             sheet.grey);
  }
  std::string text;
  for (int band = 0; band < 16; ++band) {
    for (int r = 0; r < 8; ++r) {
      for (int col = 0; col < 16; ++col) {
        const weather::Glyph& g = weather::glyph(static_cast<std::uint8_t>(band * 16 + col));
        for (int c = 0; c < 8; ++c) text += (g[r] >> (7 - c)) & 1 ? '#' : '.';
        text += ' ';
      }
      text += '\n';
    }
    text += '\n';
  }
  std::ofstream(prefix + "-sheet.txt") << text;

  // Sample text, cell against cell, in lines of up to 40 cells.
  const std::vector<std::string> lines = {
      "The quick brown fox jumps over the lazy",
      "dog.  THE QUICK BROWN FOX JUMPS OVER THE",
      "LAZY DOG!  0123456789  (a+b)*c=[d] {x|y}",
      "Wind 15 mph gusting 30; \"dew\" 12'C ~ `F?",
      "50% & #1 @ $2 <a> \\/_^ gyp jq puppy quay",
      "Fran\x87"
      "ais na\x8Bve caf\x82 \x8E\x99\x9A \x84\x94\x81\x85 \x80\x8F\x90\x92\x91 \xA4\xA5",
      "\xA0\xA1\xA2\xA3 \x83\x88\x8C\x93\x96 \x85\x8A\x8D\x95\x97 \x86\x98\x89\x8B\x87 "
      "\x9B\x9C\x9D\x9E\x9F \xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF",
      "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF "
      "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE",
      "25\xF8"
      "C x\xFD \xFB"
      "2 \xE3r\xFD \xE6m \xF1"
      "3 a\xF7"
      "b \xF2\xF3",
      "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F \x10\x11\x12\x13\x14\x15"
      "\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F \x7F",
      "\xC9\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xBB \xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF "
      "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \xDC\xDF\xDD\xDE",
      "\xBA   \xBA   \xBA \xB3   \xB3   \xB3 \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \xDF\xDC\xDD\xDE",
      "\xCC\xCD\xCD\xCD\xCE\xCD\xCD\xCD\xB9 \xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4",
      "\xBA   \xBA   \xBA \xB3   \xB3   \xB3",
      "\xC8\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xBC \xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9",
      "\xD5\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xB8 \xD6\xC4\xC4\xC4\xD2\xC4\xC4\xC4\xB7",
      "\xB3   \xB3   \xB3 \xBA   \xBA   \xBA",
      "\xC6\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xB5 \xC7\xC4\xC4\xC4\xD7\xC4\xC4\xC4\xB6",
      "\xB3   \xB3   \xB3 \xBA   \xBA   \xBA",
      "\xD4\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xBE \xD3\xC4\xC4\xC4\xD0\xC4\xC4\xC4\xBD \xF4",
      "                    \xF5",
  };
  constexpr int kColumns = 40;
  Canvas page(kColumns * 8 * kScaleX, static_cast<int>(lines.size()) * 8 * kScaleY, 0);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    for (std::size_t col = 0; col < lines[row].size() && col < kColumns; ++col) {
      page.glyphAt(static_cast<int>(col) * 8, static_cast<int>(row) * 8,
                   static_cast<std::uint8_t>(lines[row][col]), 255, 0);
    }
  }
  writePng(prefix + "-text.png", page.width, page.height, page.grey);
  std::printf("%s-sheet1.png %s-sheet2.png %s-text.png %s-sheet.txt\n", prefix.c_str(),
              prefix.c_str(), prefix.c_str(), prefix.c_str());
}
