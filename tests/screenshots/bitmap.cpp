// Reading and writing one-bit pictures, and the cell scaling a pixel-exact terminal does.
#include "tests/screenshots/bitmap.h"

#include <fstream>
#include <sstream>

namespace weather::screenshots {

namespace {

// The header's next number, past white space and # comments.
bool headerNumber(std::istream& in, int& value) {
  for (;;) {
    in >> std::ws;
    if (in.peek() != '#') break;
    std::string comment;
    std::getline(in, comment);
  }
  return static_cast<bool>(in >> value);
}

}  // namespace

Bitmap readPbm(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0;
  if (!in || !(in >> magic) || magic != "P4") {
    error = path + " is not a binary PBM (P4) file";
    return {};
  }
  if (!headerNumber(in, width) || !headerNumber(in, height) || width <= 0 || height <= 0 ||
      width > 100000 || height > 100000) {
    error = path + " has no valid size";
    return {};
  }
  in.get();  // the one white-space byte before the pixels
  const int rowBytes = (width + 7) / 8;
  Bitmap bitmap(width, height);
  std::vector<char> row(static_cast<std::size_t>(rowBytes));
  for (int y = 0; y < height; ++y) {
    if (!in.read(row.data(), rowBytes)) {
      error = path + " is short";
      return {};
    }
    for (int x = 0; x < width; ++x) {
      bitmap.set(x, y, (static_cast<unsigned char>(row[x / 8]) & (0x80u >> (x % 8))) != 0);
    }
  }
  return bitmap;
}

bool writePbm(const std::string& path, const Bitmap& bitmap) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << bitmap.width << ' ' << bitmap.height << '\n';
  const int rowBytes = (bitmap.width + 7) / 8;
  for (int y = 0; y < bitmap.height; ++y) {
    std::string row(static_cast<std::size_t>(rowBytes), '\0');
    for (int x = 0; x < bitmap.width; ++x) {
      if (bitmap.at(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out << row;
  }
  return static_cast<bool>(out);
}

Bitmap scaleToCells(const Bitmap& screen, int rows, int cellWidth, int cellHeight) {
  const int columns = screen.width / 8;
  Bitmap shown(columns * cellWidth, rows * cellHeight);
  for (int y = 0; y < shown.height; ++y) {
    const int sourceY = 8 * (y / cellHeight) + sourceInCell(y % cellHeight, cellHeight);
    for (int x = 0; x < shown.width; ++x) {
      const int sourceX = 8 * (x / cellWidth) + sourceInCell(x % cellWidth, cellWidth);
      shown.set(x, y, screen.at(sourceX, sourceY));
    }
  }
  return shown;
}

}  // namespace weather::screenshots
