// Any file as galeplot's map picture, then loaded onto the graphics screen. A picture is good
// exactly when the file has the identifier 0xFD, a count of at most 16384 and that many bytes
// after the 7-byte header; a good one gives those bytes, one with a problem gives none, and
// loading never touches the screen outside its 16384 bytes of memory.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "galeplot/graphics.h"
#include "shell/screen.h"

namespace {

using weather::kScreenMemorySize;
using weather::Screen;
using weather::fuzz::require;
using weather::galeplot::Graphics;
using weather::galeplot::ScreenPicture;

constexpr std::size_t kHeaderSize = 7;

// The input as a file the loader opens by name: a file in memory, rewritten for each input.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("map-picture", 0)) {
    require(fd_ >= 0, "a file in memory can be made");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& write(const std::uint8_t* data, std::size_t size) {
    require(ftruncate(fd_, 0) == 0, "the file in memory can be emptied");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      require(n > 0, "the file in memory can be written");
      done += static_cast<std::size_t>(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

// Everything on the screen but its pixel memory, to see that loading leaves it alone.
struct ScreenState {
  int width, row, column;
  weather::ScreenMode mode;
  std::uint8_t fg, bg, border;
  std::uint64_t scrolls, resets;
  std::array<weather::Cell, Screen::kRows * Screen::kMaxColumns> cells;
  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

ScreenState stateOf(const Screen& screen) {
  ScreenState state{screen.width(),        screen.cursorRow(),
                    screen.cursorColumn(), screen.mode(),
                    screen.foreground(),   screen.background(),
                    screen.border(),       screen.scrollCount(),
                    screen.resetCount(),   {}};
  auto cell = state.cells.begin();
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kMaxColumns; ++column) *cell++ = screen.at(row, column);
  }
  return state;
}

// Loads a picture onto a graphics screen with text on it; the pixel memory must hold the
// picture's first 16384 bytes and, after them, the pixels it held before, and nothing else on
// the screen may change.
void checkLoad(const ScreenPicture& picture) {
  // On the heap, so that AddressSanitizer sees a write past the screen's end.
  auto screen = std::make_unique<Screen>();
  Graphics graphics(*screen);
  graphics.setGraphicsMode();
  screen->setColour(14, 1);
  screen->moveCursor(25, 1);
  screen->printText("Storm name? ");
  const ScreenState before = stateOf(*screen);
  const weather::ScreenMemory pixelsBefore = screen->pixels();

  graphics.loadScreenImage(picture);

  require(stateOf(*screen) == before, "loading a picture changes nothing but the pixels");
  const std::size_t count = std::min(picture.bytes.size(), kScreenMemorySize);
  const auto& pixels = screen->pixels();
  require(std::equal(picture.bytes.begin(), picture.bytes.begin() + count, pixels.begin()),
          "the pixel memory starts with the picture's bytes");
  require(std::equal(pixels.begin() + count, pixels.end(), pixelsBefore.begin() + count),
          "the pixel memory after the picture is as it was");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  const std::string& path = file.write(data, size);
  const ScreenPicture picture = weather::galeplot::readScreenPicture(path);

  const std::size_t count = size >= kHeaderSize ? data[5] | (data[6] << 8) : 0;
  const bool good = size >= kHeaderSize && data[0] == 0xFD && count <= kScreenMemorySize &&
                    size - kHeaderSize >= count;
  if (good) {
    require(!picture.problem, "a well-made picture is read without a problem");
    require(picture.bytes.size() == count, "a good picture has the count's bytes");
    require(std::equal(picture.bytes.begin(), picture.bytes.end(), data + kHeaderSize),
            "a good picture's bytes are the file's after the header");
  } else {
    require(picture.problem.has_value(), "a malformed picture is reported");
    require(picture.bytes.empty(), "a picture with a problem has no bytes");
  }
  require(picture.bytes.size() <= kScreenMemorySize, "a picture has at most 16384 bytes");
  checkLoad(picture);

  // A picture made in the program rather than read may be larger than the screen: loading it
  // must stop at the screen's end.
  if (good && count > 0) {
    ScreenPicture large;
    while (large.bytes.size() <= kScreenMemorySize) {
      large.bytes.insert(large.bytes.end(), picture.bytes.begin(), picture.bytes.end());
    }
    checkLoad(large);
  }
  return 0;
}
