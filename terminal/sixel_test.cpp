// Sixel encoding: the exact string for a small picture, and the map screen and symbol updates
// read back by an independent decoder (ImageMagick's) pixel for pixel.
#include "terminal/sixel.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/picture_checks.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace weather {
namespace {

TEST(SixelTest, WritesBandsAsRegisterZeroThenTheLitRunsOfRegisterOne) {
  // Band 1: four full columns (a repeat), three with the top pixel (written out), one unlit
  // (dropped from the end). Band 2: nothing lit. Band 3: one pixel row, one pixel lit.
  PixelImage image(8, 13);
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 6; ++y) image.light(x, y);
  }
  for (int x = 4; x < 7; ++x) image.light(x, 0);
  image.light(0, 12);
  const PixelColours colours{.unlit = {0, 0, 67}, .lit = {100, 100, 33}};
  EXPECT_EQ(encodeSixel(image, colours),
            "\x1bP0;1;0q\"1;1;8;13#0;2;0;0;67#1;2;100;100;33"
            "#0!8~$#1!4~@@@"
            "-#0!8~"
            "-#0!8@$#1@"
            "\x1b\\");
}

TEST(SixelTest, ClampsColoursAndWritesNothingForAnEmptyPicture) {
  PixelImage image(2, 1);
  image.light(1, 0);
  EXPECT_EQ(encodeSixel(image, {.unlit = {-5, 0, 0}, .lit = {101, 50, 250}}),
            "\x1bP0;1;0q\"1;1;2;1#0;2;0;0;0#1;2;100;50;100#0@@$#1?@\x1b\\");
  EXPECT_EQ(encodeSixel(PixelImage()), "");
}

// --- Read back by ImageMagick ---

// An executable of that name in a folder of PATH.
std::optional<std::string> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty() || folder[0] != '/') continue;
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Runs the program to its end, without a shell; true when it ended with status 0.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A binary PBM (P4) as a picture: a set bit is black, so lit is a clear one.
std::optional<PixelImage> readPbm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  in.get();  // the one white-space character before the pixels
  if (magic != "P4" || width <= 0 || height <= 0) return std::nullopt;
  const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
  const std::string pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
  if (pixels.size() != stride * static_cast<std::size_t>(height)) return std::nullopt;
  PixelImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto byte = static_cast<unsigned char>(pixels[y * stride + x / 8]);
      if ((byte & (0x80u >> (x % 8))) == 0) image.light(x, y);
    }
  }
  return image;
}

class SixelDecodedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    decoder_ = onPath("convert");
    if (decoder_) return;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "ImageMagick's convert is not installed";
    GTEST_SKIP() << "ImageMagick's convert is not installed (package imagemagick); "
                    "the sixel output is not read back";
  }

  // The sixel string as ImageMagick reads it.
  std::optional<PixelImage> decode(const std::string& sixel) {
    const auto folder =
        std::filesystem::path(::testing::TempDir()) / ("sixel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "picture.six").string();
    const std::string out = (folder / "picture.pbm").string();
    std::ofstream(in, std::ios::binary) << sixel;
    if (!run({*decoder_, "six:" + in, "pbm:" + out})) return std::nullopt;
    std::ifstream file(out, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove_all(folder);
    return readPbm(bytes.str());
  }

  void expectReadBack(const PixelImage& image) {
    const std::optional<PixelImage> decoded = decode(encodeSixel(image));
    ASSERT_TRUE(decoded) << "the decoder refused the sixel string";
    ASSERT_EQ(decoded->width(), image.width());
    ASSERT_EQ(decoded->height(), image.height());
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (decoded->lit(x, y) == image.lit(x, y)) continue;
        if (wrong++ == 0) ADD_FAILURE() << "first wrong pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  std::optional<std::string> decoder_;
};

using samples::kCellSizes;

TEST_F(SixelDecodedTest, TheMapScreenReadsBackPixelForPixel) {
  const samples::MapSamples map = samples::mapSamples(MAP_PICTURE);
  for (const CellSize cell : kCellSizes) {
    SCOPED_TRACE(::testing::Message() << cell.width << "x" << cell.height);
    expectReadBack(paintCells(map.map, cell));
  }
}

TEST_F(SixelDecodedTest, SymbolUpdatesReadBackPixelForPixel) {
  const samples::MapSamples map = samples::mapSamples(MAP_PICTURE);
  samples::forEachSymbolUpdate(map, [&](const PixelImage& image) { expectReadBack(image); });
}

}  // namespace
}  // namespace weather
