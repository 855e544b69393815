// Sixel encoding of a one-bit picture: six pixel rows a character, two colour registers.
#include "terminal/sixel.h"

#include <algorithm>

namespace weather {
namespace {

constexpr char kEmptySixel = '?';  // 0x3F: no pixel of the six

void appendColour(std::string& out, int index, Rgb colour) {
  const auto percent = [](int value) { return std::to_string(std::clamp(value, 0, 100)); };
  out += '#' + std::to_string(index) + ";2;" + percent(colour.red) + ';' + percent(colour.green) +
         ';' + percent(colour.blue);
}

std::string header(const PixelImage& image, const PixelColours& colours) {
  std::string out =
      "\x1bP0;1;0q\"1;1;" + std::to_string(image.width()) + ';' + std::to_string(image.height());
  appendColour(out, 0, colours.unlit);
  appendColour(out, 1, colours.lit);
  return out;
}

// n copies of a sixel; four or more as a repeat, which is never longer.
void appendRun(std::string& out, char sixel, int n) {
  if (n >= 4) {
    out += '!' + std::to_string(n) + sixel;
  } else {
    out.append(static_cast<std::size_t>(n), sixel);
  }
}

// The lit pixels of one column of a band: bit k for pixel row top + k.
char litSixel(const PixelImage& image, int x, int top) {
  int bits = 0;
  for (int k = 0; k < 6; ++k) {
    if (image.lit(x, top + k)) bits |= 1 << k;
  }
  return static_cast<char>(kEmptySixel + bits);
}

// The register-1 row of a band, run-length encoded, without the empty sixels after its last
// lit one; empty when nothing in the band is lit.
std::string litRow(const PixelImage& image, int top) {
  std::string out;
  int x = 0;
  while (x < image.width()) {
    const char sixel = litSixel(image, x, top);
    int n = 1;
    while (x + n < image.width() && litSixel(image, x + n, top) == sixel) ++n;
    if (sixel != kEmptySixel || x + n < image.width()) appendRun(out, sixel, n);
    x += n;
  }
  return out;
}

// One band: register 0 over every pixel row of it that lies in the picture (the last band may
// hold fewer than six), then the lit pixels over it.
void appendBand(std::string& out, const PixelImage& image, int top) {
  const int rows = std::min(6, image.height() - top);
  out += "#0";
  appendRun(out, static_cast<char>(kEmptySixel + (1 << rows) - 1), image.width());
  const std::string lit = litRow(image, top);
  if (!lit.empty()) out += "$#1" + lit;
}

}  // namespace

std::string encodeSixel(const PixelImage& image, const PixelColours& colours) {
  if (image.empty()) return "";
  std::string out = header(image, colours);
  for (int top = 0; top < image.height(); top += 6) {
    if (top > 0) out += '-';
    appendBand(out, image, top);
  }
  out += "\x1b\\";
  return out;
}

}  // namespace weather
