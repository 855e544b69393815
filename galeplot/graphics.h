// The graphics services of the map screen: arcs, image capture, a viewport with a world window
// mapped onto it, exclusive-or image placement clipped at the viewport, and loading a picture
// of screen memory. They draw in the screen model's pixel memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "galeplot/projection.h"
#include "shell/screen.h"

namespace weather::galeplot {

// A captured rectangle of pixels; rows of (width + 7) / 8 bytes, bit 7 the leftmost pixel.
struct Image {
  static constexpr std::size_t kBufferSize = 216;
  int width = 0;
  int height = 0;
  std::array<std::uint8_t, kBufferSize> bits{};
  bool lit(int x, int y) const;
};

// The image bytes of a memory-image file, or why there are none.
struct ScreenPicture {
  std::vector<std::uint8_t> bytes;     // at most 16384
  std::optional<std::string> problem;  // one plain line for the user, when it cannot be used
};
// Reads a memory-image file: identifier byte 0xFD, a 2-byte segment and a 2-byte offset that
// are not used, the 2-byte count n, then n image bytes; bytes after them are ignored. Only a
// regular file is read: a folder, a pipe, a device or a link that leads nowhere is reported
// without waiting on it or taking anything from it. Never reads more than 16384 image bytes.
ScreenPicture readScreenPicture(const std::string& path);

class Graphics {
 public:
  explicit Graphics(Screen& screen) : screen_(screen) {}

  void setGraphicsMode();
  // Lights the ellipse of horizontal radius r and vertical radius 5/12 r around the centre, or
  // only its arc from `start` counter-clockwise to `end` (radians, 0 pointing right).
  void drawArc(int column, int row, float radius, int colour,
               std::optional<std::pair<float, float>> angles = std::nullopt);
  Image captureImage(int x1, int y1, int x2, int y2) const;
  void setViewport(int x1, int y1, int x2, int y2);
  void setViewport(const PixelRect& viewport);
  void clearViewport();
  void setWorldWindow(float x1, float y1, float x2, float y2);
  void setWorldWindow(const WorldWindow& window);
  // The pixel a world point falls on, by the one conversion of projection.h.
  std::pair<int, int> worldToPixel(float x, float y) const;
  // Inverts the screen under every lit image pixel, the image's top-left on the world point's
  // pixel; pixels outside the viewport are left alone, so placing twice restores the screen.
  void placeImage(float x, float y, const Image& image);
  // Copies a picture's bytes into screen memory from offset 0.
  void loadScreenImage(const ScreenPicture& picture);

  const PixelRect& viewport() const { return viewport_; }

 private:
  Screen& screen_;
  PixelRect viewport_{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  WorldWindow world_{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  bool haveWorld_ = false;
};

}  // namespace weather::galeplot
