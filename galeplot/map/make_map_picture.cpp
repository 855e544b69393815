// Draws the hurricane map picture, hur3.pic, at build time from the outlines in coast.txt.
// Coastlines are solid outlines, country and US state borders dotted, and a light five-degree
// grid with its labels marks the degrees; every world point goes through the one conversion of
// projection.h, so a storm entered at a place is drawn on that place of the picture. The
// picture is a memory image of the graphics screen: a 7-byte header, then the screen memory.
//
// Usage: make_map_picture <coast.txt> <out hur3.pic>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "galeplot/projection.h"
#include "shell/font.h"
#include "shell/graphics_memory.h"

namespace weather::galeplot {
namespace {

// --- Reading the outlines --------------------------------------------------------------------

enum class Outline { kCoastline, kBorder, kState };

struct Point {
  double longitude;
  double latitude;
};

struct Polyline {
  Outline kind;
  std::vector<Point> points;
};

class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The whitespace-separated words of a line.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const auto end = std::min(text.find_first_of(" \t", at), text.size());
    result.push_back(text.substr(at, end - at));
    at = end;
  }
  return result;
}

bool parseNumber(std::string_view word, double& value) {
  const auto* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return error == std::errc{} && stop == end && std::isfinite(value);
}

// A "longitude latitude" line; anything else, or a place off the globe, is refused.
bool parsePoint(std::string_view text, Point& point) {
  const auto parts = words(text);
  return parts.size() == 2 && parseNumber(parts[0], point.longitude) &&
         parseNumber(parts[1], point.latitude) && std::abs(point.longitude) <= 180.0 &&
         std::abs(point.latitude) <= 90.0;
}

bool parseSection(std::string_view text, Outline& kind) {
  if (text == "coastline") {
    kind = Outline::kCoastline;
  } else if (text == "border") {
    kind = Outline::kBorder;
  } else if (text == "state") {
    kind = Outline::kState;
  } else {
    return false;
  }
  return true;
}

std::vector<Polyline> readOutlines(std::istream& in, const std::string& name) {
  std::vector<Polyline> outlines;
  Outline section{};
  bool inSection = false;
  bool polylineOpen = false;
  int lineNumber = 0;
  const auto fail = [&](const std::string& why) {
    throw BadInput(name + ":" + std::to_string(lineNumber) + ": " + why);
  };
  std::string line;
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::string_view text = trimmed(line);
    if (text.empty()) {
      polylineOpen = false;
      continue;
    }
    if (text.front() == '#') continue;
    if (parseSection(text, section)) {
      inSection = true;
      polylineOpen = false;
      continue;
    }
    Point point{};
    if (!parsePoint(text, point)) {
      fail("expected \"longitude latitude\" in degrees or a section name, found \"" +
           std::string(text) + "\"");
    }
    if (!inSection) fail("a point before the first section (coastline, border or state)");
    if (!polylineOpen) {
      outlines.push_back({section, {}});
      polylineOpen = true;
    }
    outlines.back().points.push_back(point);
  }
  if (in.bad()) throw BadInput(name + ": read error");
  if (outlines.empty()) throw BadInput(name + ": no outlines in it");
  return outlines;
}

// --- Drawing ---------------------------------------------------------------------------------

struct Pixel {
  int x;
  int y;
  bool operator==(const Pixel&) const = default;
};

Pixel pixelOf(Point point) {
  return {pixelColumn(point.longitude), pixelRow(point.latitude)};
}

// The map covers pixel rows 0-191 only: the rows below belong to the text entry line.
bool inViewport(Pixel p) {
  return p.x >= 0 && p.x <= kViewportRight && p.y >= 0 && p.y <= kViewportBottom;
}

void plot(ScreenMemory& memory, Pixel p) {
  if (inViewport(p)) setPixel(memory, p.x, p.y, true);
}

// Every pixel of the Bresenham line from one pixel to another, both ends included.
template <typename Visit>
void forEachLinePixel(Pixel from, Pixel to, Visit visit) {
  const int dx = std::abs(to.x - from.x);
  const int dy = -std::abs(to.y - from.y);
  const int stepX = from.x < to.x ? 1 : -1;
  const int stepY = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  Pixel p = from;
  while (true) {
    visit(p);
    if (p == to) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      p.y += stepY;
    }
  }
}

// Draws a polyline lighting one pixel in every `period` along it (1: solid). The count runs on
// across the vertices so a dotted border keeps an even rhythm through its bends.
void drawPolyline(ScreenMemory& memory, const std::vector<Point>& points, int period) {
  long step = 0;
  const auto dot = [&](Pixel p) {
    if (step++ % period == 0) plot(memory, p);
  };
  Pixel previous = pixelOf(points.front());
  dot(previous);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Pixel next = pixelOf(points[i]);
    if (next == previous) continue;
    bool vertex = true;  // the first pixel is the end of the segment before
    forEachLinePixel(previous, next, [&](Pixel p) {
      if (!vertex) dot(p);
      vertex = false;
    });
    previous = next;
  }
}

int dotPeriod(Outline kind) {
  switch (kind) {
    case Outline::kCoastline:
      return 1;
    case Outline::kBorder:
      return 2;
    case Outline::kState:
      return 3;  // lighter than a border between countries
  }
  return 1;
}

// The grid: every five degrees across the window, dotted lightly so storm symbols stay readable.
constexpr int kGridStep = 5;
constexpr int kGridDotEveryColumns = 6;  // along a parallel
constexpr int kGridDotEveryRows = 3;     // along a meridian (the screen's pixels are tall)
constexpr int kTickRows = 3;             // tick marks at the frame, inward from it
constexpr int kTickColumns = 6;

std::vector<int> gridLongitudes() {
  std::vector<int> result;
  const int first = static_cast<int>(std::floor(kWestEdge / kGridStep)) * kGridStep + kGridStep;
  for (int longitude = first; longitude < kEastEdge; longitude += kGridStep) {
    result.push_back(longitude);
  }
  return result;
}

std::vector<int> gridLatitudes() {
  std::vector<int> result;
  const int first = static_cast<int>(std::floor(kSouthEdge / kGridStep)) * kGridStep + kGridStep;
  for (int latitude = first; latitude < kNorthEdge; latitude += kGridStep) {
    result.push_back(latitude);
  }
  return result;
}

void drawFrameAndGrid(ScreenMemory& memory) {
  for (int x = 0; x <= kViewportRight; ++x) {
    plot(memory, {x, 0});
    plot(memory, {x, kViewportBottom});
  }
  for (int y = 0; y <= kViewportBottom; ++y) {
    plot(memory, {0, y});
    plot(memory, {kViewportRight, y});
  }
  for (const int longitude : gridLongitudes()) {
    const int x = pixelColumn(longitude);
    for (int y = 0; y <= kViewportBottom; y += kGridDotEveryRows) plot(memory, {x, y});
    for (int t = 1; t <= kTickRows; ++t) {
      plot(memory, {x, t});
      plot(memory, {x, kViewportBottom - t});
    }
  }
  for (const int latitude : gridLatitudes()) {
    const int y = pixelRow(latitude);
    for (int x = 0; x <= kViewportRight; x += kGridDotEveryColumns) plot(memory, {x, y});
    for (int t = 1; t <= kTickColumns; ++t) {
      plot(memory, {t, y});
      plot(memory, {kViewportRight - t, y});
    }
  }
  // The crossings lit whatever the dot rhythm, so the grid points read as such.
  for (const int longitude : gridLongitudes()) {
    for (const int latitude : gridLatitudes()) {
      plot(memory, {pixelColumn(longitude), pixelRow(latitude)});
    }
  }
}

// --- Grid labels -----------------------------------------------------------------------------

constexpr int kCell = 8;      // the font's character cell
constexpr int kLabelGap = 2;  // between a label and its grid line or the frame

struct Box {
  int left;
  int top;
  int width;
  int height;
};

std::string degreesLabel(int degrees, char positive, char negative) {
  return std::to_string(std::abs(degrees)) + (degrees < 0 ? negative : positive);
}

// Labels stand on whole character cells, so that a terminal that draws the map in characters
// finds each of their letters as one glyph and shows it as text.
int cellAtOrAfter(int pixel) {
  return (pixel + kCell - 1) / kCell * kCell;
}
int cellAtOrBefore(int pixel) {
  return pixel / kCell * kCell;
}

Box labelBox(int left, int top, const std::string& text) {
  return {left, top, static_cast<int>(text.size()) * kCell, kCell};
}

// The text cells the tracker writes over the map: the storm's name on text row 20 from
// column 9, and the position readout on text row 23, columns 3 to 25. A label there would be
// cut by them.
constexpr Box kTextAreas[] = {{64, 152, 576, 8}, {16, 176, 184, 8}};

bool overlaps(Box a, Box b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// Whether a label's box, and one pixel round it, is inside the map and clear of its lines and
// of the tracker's text.
bool fits(const ScreenMemory& lines, Box box) {
  if (box.left < 1 || box.top < 1 || box.left + box.width > kViewportRight ||
      box.top + box.height > kViewportBottom) {
    return false;
  }
  for (const Box& text : kTextAreas) {
    if (overlaps(box, text)) return false;
  }
  for (int y = box.top - 1; y <= box.top + box.height; ++y) {
    for (int x = box.left - 1; x <= box.left + box.width; ++x) {
      if (pixelAt(lines, x, y)) return false;
    }
  }
  return true;
}

void drawText(ScreenMemory& memory, Box box, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& shape = glyph(static_cast<std::uint8_t>(text[i]));
    for (int row = 0; row < kCell; ++row) {
      for (int column = 0; column < kCell; ++column) {
        if ((shape[row] & (0x80u >> column)) != 0) {
          plot(memory, {box.left + static_cast<int>(i) * kCell + column, box.top + row});
        }
      }
    }
  }
}

// A label with the two places it may go, beside its grid line on opposite sides of the map.
struct Label {
  std::string text;
  Box first;
  Box second;
};

// Puts a row of labels on the side of the map where most of them fit clear of the coast and
// borders; a label that does not fit there goes to the other side, or is left out when it fits
// on neither, rather than blot out the coast under it.
void placeLabels(ScreenMemory& memory, const ScreenMemory& lines, const std::vector<Label>& row) {
  int fitFirst = 0;
  int fitSecond = 0;
  for (const Label& label : row) {
    fitFirst += fits(lines, label.first) ? 1 : 0;
    fitSecond += fits(lines, label.second) ? 1 : 0;
  }
  const bool preferFirst = fitFirst >= fitSecond;
  for (const Label& label : row) {
    const Box& preferred = preferFirst ? label.first : label.second;
    const Box& other = preferFirst ? label.second : label.first;
    if (fits(lines, preferred)) {
      drawText(memory, preferred, label.text);
    } else if (fits(lines, other)) {
      drawText(memory, other, label.text);
    }
  }
}

void drawLabels(ScreenMemory& memory, const ScreenMemory& lines) {
  std::vector<Label> longitudes;
  for (const int longitude : gridLongitudes()) {
    // Just right of its meridian, at the bottom or the top of the map.
    const std::string text = degreesLabel(longitude, 'E', 'W');
    const int left = cellAtOrAfter(pixelColumn(longitude) + kLabelGap);
    longitudes.push_back(
        {text, labelBox(left, cellAtOrBefore(kViewportBottom - kLabelGap - kCell + 1), text),
         labelBox(left, cellAtOrAfter(kLabelGap), text)});
  }
  placeLabels(memory, lines, longitudes);

  std::vector<Label> latitudes;
  for (const int latitude : gridLatitudes()) {
    // Just above its parallel, at the left or the right edge of the map.
    const std::string text = degreesLabel(latitude, 'N', 'S');
    const int top = cellAtOrBefore(pixelRow(latitude) - kLabelGap - kCell + 1);
    const int width = static_cast<int>(text.size()) * kCell;
    latitudes.push_back({text, labelBox(cellAtOrAfter(kLabelGap + 1), top, text),
                         labelBox(cellAtOrBefore(kViewportRight - kLabelGap - width), top, text)});
  }
  placeLabels(memory, lines, latitudes);
}

ScreenMemory drawMap(const std::vector<Polyline>& outlines) {
  ScreenMemory lines{};
  for (const Polyline& polyline : outlines) {
    drawPolyline(lines, polyline.points, dotPeriod(polyline.kind));
  }
  ScreenMemory memory{};
  drawFrameAndGrid(memory);
  drawLabels(memory, lines);
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] |= lines[i];
  return memory;
}

// --- Writing the memory image ----------------------------------------------------------------

constexpr std::uint8_t kImageMarker = 0xFD;
constexpr std::uint16_t kScreenSegment = 0xB800;  // where the graphics screen's memory lies
constexpr std::uint16_t kScreenOffset = 0;

void writePicture(const std::string& path, const ScreenMemory& memory) {
  const auto low = [](unsigned value) { return static_cast<char>(value & 0xFFu); };
  const auto high = [](unsigned value) { return static_cast<char>((value >> 8) & 0xFFu); };
  const unsigned size = static_cast<unsigned>(memory.size());
  const std::array<char, 7> header = {static_cast<char>(kImageMarker),
                                      low(kScreenSegment),
                                      high(kScreenSegment),
                                      low(kScreenOffset),
                                      high(kScreenOffset),
                                      low(size),
                                      high(size)};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), header.size());
  out.write(reinterpret_cast<const char*>(memory.data()), static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

int run(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_map_picture <coast.txt> <out hur3.pic>\n";
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  try {
    std::ifstream in(input);
    if (!in) throw BadInput("cannot read " + input);
    const ScreenMemory memory = drawMap(readOutlines(in, input));
    writePicture(output, memory);
  } catch (const std::exception& error) {
    std::cerr << "make_map_picture: " << error.what() << "\n";
    std::remove(output.c_str());  // no half-written picture for the build to take as made
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace weather::galeplot

int main(int argc, char** argv) {
  return weather::galeplot::run(argc, argv);
}
