// The graphics services. Every pixel write goes through the screen memory's clipping, and
// image placement clips once more at the viewport, so nothing is ever written outside the
// 16384 bytes and a symbol cut at an edge is cut the same way each time it is placed.
#include "galeplot/graphics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

#include "galeplot/projection.h"

namespace weather::galeplot {

bool Image::lit(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const int rowBytes = (width + 7) / 8;
  return (bits[static_cast<std::size_t>(y * rowBytes + x / 8)] & (0x80u >> (x % 8))) != 0;
}

namespace {

constexpr std::size_t kPictureHeaderSize = 7;
constexpr std::size_t kReadChunk = 4096;

// Closes a file on every way out of the loader.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to `count` bytes in bounded reads; gives how many came before the file ended.
std::size_t readUpTo(int fd, std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, into + done, std::min(count - done, kReadChunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Why a name could not be opened, in the user's words.
std::string openFailure(const std::string& path, int error) {
  struct stat link {};
  if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    return "is a link to a file that is not there";
  }
  switch (error) {
    case ENOENT:
      return "was not found";
    case ELOOP:
      return "is a link that leads round in a loop";
    case EACCES:
      return "may not be read";
    default:
      return std::string("could not be opened (") + std::strerror(error) + ")";
  }
}

// What a file that is not a regular one is.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no plain file";
}

ScreenPicture badPicture(const std::string& path, const std::string& what) {
  return {{}, "The map picture " + path + " " + what + "."};
}

}  // namespace

ScreenPicture readScreenPicture(const std::string& path) {
  // Opening never waits (a pipe without a writer) and never makes a terminal ours; what is not a
  // regular file is refused before a byte is read from it.
  const OpenFile file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return badPicture(path, openFailure(path, errno));
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) return badPicture(path, openFailure(path, errno));
  if (!S_ISREG(status.st_mode)) {
    return badPicture(path, std::string("is ") + kindOf(status.st_mode) + ", not a picture file");
  }
  std::array<std::uint8_t, kPictureHeaderSize> header{};
  if (readUpTo(file.fd, header.data(), header.size()) < header.size()) {
    return badPicture(path, "is too short to be a picture");
  }
  if (header[0] != 0xFD) return badPicture(path, "is not a screen picture");
  const std::size_t count = header[5] | (header[6] << 8);
  if (count > kScreenMemorySize) return badPicture(path, "holds more than a screen");
  ScreenPicture picture;
  picture.bytes.resize(count);
  if (readUpTo(file.fd, picture.bytes.data(), count) != count) {
    return badPicture(path, "ends before its picture does");
  }
  return picture;
}

void Graphics::setGraphicsMode() {
  screen_.setGraphicsMode();
  viewport_ = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
  haveWorld_ = false;
}

void Graphics::drawArc(int column, int row, float radius, int colour,
                       std::optional<std::pair<float, float>> angles) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  double start = 0, end = kTwoPi;
  if (angles) {
    start = angles->first;
    end = angles->second;
    while (end < start) end += kTwoPi;
  }
  // Small steps along the curve: no gap between neighbouring pixels even for large radii.
  const int steps = std::max(64, static_cast<int>(std::ceil((end - start) * radius * 4)));
  for (int i = 0; i <= steps; ++i) {
    const double a = start + (end - start) * i / steps;
    const int x = toPixel(column + radius * std::cos(a));
    const int y = toPixel(row - 5.0 / 12.0 * radius * std::sin(a));
    setPixel(screen_.pixels(), x, y, colour != 0);
  }
}

Image Graphics::captureImage(int x1, int y1, int x2, int y2) const {
  Image image;
  image.width = std::abs(x2 - x1) + 1;
  image.height = std::abs(y2 - y1) + 1;
  const int rowBytes = (image.width + 7) / 8;
  // What does not fit the image's buffer is not captured.
  image.height = std::min(image.height, static_cast<int>(Image::kBufferSize) / rowBytes);
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (pixelAt(screen_.pixels(), left + x, top + y)) {
        image.bits[static_cast<std::size_t>(y * rowBytes + x / 8)] |=
            static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  return image;
}

void Graphics::setViewport(int x1, int y1, int x2, int y2) {
  viewport_ = {std::clamp(std::min(x1, x2), 0, kScreenWidth - 1),
               std::clamp(std::min(y1, y2), 0, kScreenHeight - 1),
               std::clamp(std::max(x1, x2), 0, kScreenWidth - 1),
               std::clamp(std::max(y1, y2), 0, kScreenHeight - 1)};
}

void Graphics::setViewport(const PixelRect& viewport) {
  setViewport(viewport.left, viewport.top, viewport.right, viewport.bottom);
}

void Graphics::clearViewport() {
  for (int y = viewport_.top; y <= viewport_.bottom; ++y) {
    for (int x = viewport_.left; x <= viewport_.right; ++x) setPixel(screen_.pixels(), x, y, false);
  }
}

void Graphics::setWorldWindow(float x1, float y1, float x2, float y2) {
  world_ = {.left = x1, .bottom = y1, .right = x2, .top = y2};
  haveWorld_ = x1 != x2 && y1 != y2;
}

void Graphics::setWorldWindow(const WorldWindow& window) {
  setWorldWindow(window.left, window.bottom, window.right, window.top);
}

std::pair<int, int> Graphics::worldToPixel(float x, float y) const {
  if (!haveWorld_) return {toPixel(x), toPixel(y)};
  // Bounded first: a point far outside a narrow window has no whole pixel to round to.
  const double column = exactColumn(x, world_, viewport_);
  const double row = exactRow(y, world_, viewport_);
  return {toPixel(std::clamp(column, -1e6, 1e6)), toPixel(std::clamp(row, -1e6, 1e6))};
}

void Graphics::placeImage(float x, float y, const Image& image) {
  const auto [left, top] = worldToPixel(x, y);
  ScreenMemory& pixels = screen_.pixels();
  for (int iy = 0; iy < image.height; ++iy) {
    const int py = top + iy;
    if (py < viewport_.top || py > viewport_.bottom) continue;
    for (int ix = 0; ix < image.width; ++ix) {
      const int px = left + ix;
      if (px < viewport_.left || px > viewport_.right || !image.lit(ix, iy)) continue;
      setPixel(pixels, px, py, !pixelAt(pixels, px, py));
    }
  }
}

void Graphics::loadScreenImage(const ScreenPicture& picture) {
  const std::size_t count = std::min(picture.bytes.size(), kScreenMemorySize);
  std::copy_n(picture.bytes.begin(), count, screen_.pixels().begin());
  screen_.keepAsBackdrop();
}

}  // namespace weather::galeplot
