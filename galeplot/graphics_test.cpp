// The graphics services: the world-to-pixel conversion at known places, the interleaved
// memory, exclusive-or placement that restores the screen (also where it is clipped or meets
// text), the storm symbol, and the picture loader against good and broken files and against
// names that are no picture file at all.
#include "galeplot/graphics.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "galeplot/map_screen.h"
#include "galeplot/projection.h"

namespace weather::galeplot {
namespace {

// Tests the graphics services against the map's own viewport and world window, which mapGraphics
// sets up after graphics mode in every test that needs them. The conversion tests pin worldToPixel
// to exact pixels and to projection.h's pixelColumn and pixelRow, and the memory test pins the
// interleaved byte layout that setPixel and pixelAt share. The placement tests fill the screen
// with noise and text, then check that a second exclusive-or placement undoes the first and that
// nothing is drawn below the viewport. The picture tests write files in a per-process temporary
// folder, from bytes built by the fixture's picture helper, and read them back through
// readScreenPicture and findMapPicture.
Graphics mapGraphics(Screen& screen) {
  Graphics graphics(screen);
  graphics.setGraphicsMode();
  graphics.setViewport(kMapViewport);
  graphics.setWorldWindow(kMapWindow);
  return graphics;
}

TEST(WorldToPixel, KnownPlacesAndTheirSymbolCorners) {
  struct Case {
    float longitude, latitude;
    int column, row;
  };
  // Each trailing figure is the exact pixel before rounding; every expected value is the nearest
  // whole pixel, e.g. 205.78 and 63.67 become 206 and 64, and the window's corners land on the
  // viewport's corners 0,0 and 639,191.
  const Case cases[] = {
      {-80, 25, 206, 64},                               // 205.78, 63.67
      {-80 - kCornerWest, 25 + kCornerNorth, 199, 58},  // 198.96, 58.32
      {-97 - kCornerWest, 7 + kCornerNorth, 15, 173},   // 14.84, 172.92
      {-43 - kCornerWest, 34 + kCornerNorth, 600, 1},   // 599.69, 1.02
      {-99, 35, 0, 0},
      {-40, 5, 639, 191},
  };
  Screen screen;
  const Graphics graphics = mapGraphics(screen);
  for (const Case& c : cases) {
    EXPECT_EQ(graphics.worldToPixel(c.longitude, c.latitude), std::pair(c.column, c.row))
        << c.longitude << ", " << c.latitude;
  }
}

TEST(WorldToPixel, TheSymbolAndTheMapPictureUseOneConversion) {
  Screen screen;
  const Graphics graphics = mapGraphics(screen);
  // The steps are deliberately uneven so that the points fall between whole pixels; the float sum
  // drifts a little, which does not matter because each point is only compared against itself
  // through both paths.
  for (float longitude = -99; longitude <= -40; longitude += 0.37f) {
    for (float latitude = 5; latitude <= 35; latitude += 0.29f) {
      ASSERT_EQ(graphics.worldToPixel(longitude, latitude),
                std::pair(pixelColumn(longitude), pixelRow(latitude)))
          << longitude << ", " << latitude;
    }
  }
}

TEST(ScreenMemory, RowsAreInterleaved) {
  struct Case {
    int x, y;
    std::size_t byte;
    std::uint8_t mask;
  };
  // Even rows start at byte y/2*80 and odd rows 8192 bytes later, with x/8 added and bit 7 the
  // leftmost pixel; e.g. 9,3 gives 8192 + 80 + 1 = 8273 and mask 0x80 >> 1 = 0x40.
  const Case cases[] = {{0, 0, 0, 0x80},   {7, 0, 0, 0x01},         {0, 1, 8192, 0x80},
                        {8, 2, 81, 0x80},  {639, 199, 16191, 0x01}, {320, 100, 4040, 0x80},
                        {9, 3, 8273, 0x40}};
  for (const Case& c : cases) {
    ScreenMemory memory{};
    setPixel(memory, c.x, c.y, true);
    EXPECT_EQ(memory[c.byte], c.mask) << c.x << "," << c.y;
    // Exactly one of the 16384 bytes may be non-zero, so no other byte is touched.
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), 16383) << c.x << "," << c.y;
  }
  ScreenMemory memory{};
  // Pixels just off each edge must be dropped rather than wrap into another row or run past the
  // memory.
  setPixel(memory, -1, 0, true);
  setPixel(memory, 640, 0, true);
  setPixel(memory, 0, 200, true);
  EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), 16384);
}

TEST(StormSymbol, IsTwelveByElevenWithItsEyeNearTheMiddle) {
  Screen screen;
  Graphics graphics(screen);
  graphics.setGraphicsMode();
  const Image symbol = buildStormSymbol(graphics);
  EXPECT_EQ(symbol.width, 12);
  EXPECT_EQ(symbol.height, 11);
  int lit = 0, left = 99, right = -1, top = 99, bottom = -1;
  for (int y = 0; y < symbol.height; ++y) {
    for (int x = 0; x < symbol.width; ++x) {
      if (!symbol.lit(x, y)) continue;
      ++lit;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  // The bounds only require the symbol to spread at least from column 4 to 8 and row 3 to 8,
  // leaving its exact shape free.
  EXPECT_GT(lit, 15);
  // The eye at (98, 101.5) is 6 and 5.5 pixels from the capture's corner (92, 96).
  EXPECT_TRUE(symbol.lit(6, 5) && symbol.lit(6, 6));
  EXPECT_LE(left, 4);
  EXPECT_GE(right, 8);
  EXPECT_LE(top, 3);
  EXPECT_GE(bottom, 8);
}

TEST(PlaceImage, TwiceRestoresTheScreenByteForByte) {
  Screen screen;
  Graphics graphics = mapGraphics(screen);
  // The symbol is built on a scratch screen so that building it leaves the screen under test as
  // the noise below makes it.
  const Image symbol = [&] {
    Screen scratch;
    Graphics g(scratch);
    g.setGraphicsMode();
    return buildStormSymbol(g);
  }();
  // A fixed seed keeps the noise the same on every run, and noise rather than blank memory makes
  // any lost or doubled inversion show.
  std::mt19937 random(11);
  for (std::uint8_t& byte : screen.pixels()) byte = static_cast<std::uint8_t>(random());
  screen.moveCursor(23, 1);
  screen.printText("text under a symbol");  // the symbol meets text cells
  const ScreenMemory before = screen.pixels();
  // Corners inside, across text, cut at the top edge (row -3), cut at the bottom edge of the
  // viewport (row 185), and wholly off the map.
  struct Case {
    float longitude, latitude;
    bool seen;
  };
  const Case cases[] = {{-80, 25, true},    {-97.5f, 8, true}, {-50, 35.5f, true},
                        {-97, 5.95f, true}, {-60, 38, false},  {-120, 50, false}};
  for (const Case& c : cases) {
    graphics.placeImage(c.longitude, c.latitude, symbol);
    // A placement wholly outside the viewport must change nothing, while a clipped one must still
    // change something.
    EXPECT_EQ(screen.pixels() != before, c.seen) << c.longitude << ", " << c.latitude;
    graphics.placeImage(c.longitude, c.latitude, symbol);
    // ASSERT stops at the first failure, since every later case compares against the same restored
    // screen.
    ASSERT_EQ(screen.pixels(), before) << c.longitude << ", " << c.latitude;
  }
}

TEST(PlaceImage, ClipsAtTheViewportAndNeverTouchesTheEntryLine) {
  Screen screen;
  Graphics graphics = mapGraphics(screen);
  Image block;
  block.width = 12;
  block.height = 11;
  block.bits.fill(0xFF);
  // The block's corner sits just inside the south-west corner, so its lower rows would spill below
  // row 191 into the entry line.
  graphics.placeImage(-98.9f, 4.5f, block);  // its lower rows would reach pixel rows 192-199
  for (int y = 192; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_FALSE(pixelAt(screen.pixels(), x, y)) << x << "," << y;
  }
}

class PictureFiles : public ::testing::Test {
 protected:
  // The process id keeps concurrent test runs out of each other's folders.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("galeplot-pictures-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(folder); }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  static std::vector<std::uint8_t> picture(std::uint8_t mark, std::size_t count, std::size_t body,
                                           std::uint8_t fill = 0xAA) {
    // The header is the marker, the segment 0xB800 and offset 0 low byte first, then the count low
    // byte first; e.g. 16384 is written as 0x00, 0x40, and the casts keep only the low 16 bits of
    // count.
    std::vector<std::uint8_t> bytes = {mark,
                                       0x00,
                                       0xB8,
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(count),
                                       static_cast<std::uint8_t>(count >> 8)};
    // The body is `body` bytes of `fill`, so it can be shorter or longer than the stated count.
    bytes.resize(7 + body, fill);
    return bytes;
  }
};

TEST_F(PictureFiles, GoodShortUnmarkedOversizedAndMissing) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool good;
    std::size_t loaded;
  };
  const Case cases[] = {
      {"full", picture(0xFD, 16384, 16384), true, 16384},
      {"partial screen", picture(0xFD, 8000, 8000), true, 8000},
      // Bytes after the stated count are ignored.
      {"more bytes than it says", picture(0xFD, 100, 5000), true, 100},
      {"full and more", picture(0xFD, 16384, 20000), true, 16384},
      {"header cut", {0xFD, 0, 0xB8}, false, 0},
      {"body cut", picture(0xFD, 16384, 1000), false, 0},
      {"unmarked", picture(0xFE, 16384, 16384), false, 0},
      {"oversized", picture(0xFD, 0xFFFF, 0xFFFF), false, 0},
      {"empty", {}, false, 0},
  };
  for (const Case& c : cases) {
    const ScreenPicture read = readScreenPicture(write(c.name, c.bytes));
    EXPECT_EQ(!read.problem, c.good) << c.name << ": " << read.problem.value_or("");
    EXPECT_EQ(read.bytes.size(), c.loaded) << c.name;
    Screen screen;
    Graphics graphics(screen);
    graphics.setGraphicsMode();
    // Loading happens for failed reads too; counting bytes equal to the fill value 0xAA shows how
    // many reached screen memory, which must be none when there is a problem.
    graphics.loadScreenImage(read);
    EXPECT_EQ(std::count(screen.pixels().begin(), screen.pixels().end(), 0xAA),
              static_cast<long>(c.loaded))
        << c.name;
  }
  // A name that does not exist at all is reported as not found, with its full path.
  EXPECT_EQ(readScreenPicture((folder / "missing.pic").string()).problem,
            "The map picture " + (folder / "missing.pic").string() + " was not found.");
}

// Opens the writing end of a pipe now and then, so that a loader which waits for a writer gets
// one (and then the pipe's end) rather than hanging the test.
class PipeWriterNowAndThen {
 public:
  explicit PipeWriterNowAndThen(std::string path) : path_(std::move(path)) {}
  // Clearing the flag ends the loop within one sleep, and the join waits for it before the members
  // are destroyed.
  ~PipeWriterNowAndThen() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    while (!stop_) {
      // Opening a pipe's writing end without blocking fails at once while no reader has it open,
      // so the thread never hangs; when a reader has it open, the open and close give that reader
      // an end of file.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::string path_;
  std::atomic<bool> stop_{false};
  // Declared last, so the thread starts only after path_ and stop_ are initialised.
  std::thread thread_{[this] { run(); }};
};

TEST_F(PictureFiles, OnlyARegularFileIsReadAndEveryOtherNameIsReportedInOneLine) {
  namespace fs = std::filesystem;
  const std::string good = write("good.pic", picture(0xFD, 100, 100));
  ASSERT_EQ(::mkfifo((folder / "pipe.pic").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.pic");
  fs::create_symlink(folder / "nowhere.pic", folder / "dangling.pic");
  // Two links naming each other make a loop that never reaches a file.
  fs::create_symlink("loop-b.pic", folder / "loop-a.pic");
  fs::create_symlink("loop-a.pic", folder / "loop-b.pic");
  fs::create_symlink("/dev/null", folder / "device.pic");
  // A relative link resolves inside the folder to good.pic and must read like the file itself.
  fs::create_symlink("good.pic", folder / "link.pic");
  // Started after the pipe exists, so the loader has a writer to meet if it opens the pipe and
  // waits.
  const PipeWriterNowAndThen writer((folder / "pipe.pic").string());

  struct Case {
    const char* name;
    const char* says;  // nullptr: a good picture
  };
  const Case cases[] = {
      {"pipe.pic", "is a pipe, not a picture file."},
      {"folder.pic", "is a folder, not a picture file."},
      {"device.pic", "is a device, not a picture file."},
      {"dangling.pic", "is a link to a file that is not there."},
      {"loop-a.pic", "is a link that leads round in a loop."},
      {"link.pic", nullptr},
  };
  for (const Case& c : cases) {
    const std::string path = (folder / c.name).string();
    const ScreenPicture read = readScreenPicture(path);
    if (c.says == nullptr) {
      EXPECT_FALSE(read.problem) << c.name << ": " << read.problem.value_or("");
      EXPECT_EQ(read.bytes.size(), 100u) << c.name;
      continue;
    }
    // value_or turns an unexpected success into a readable mismatch instead of an exception.
    EXPECT_EQ(read.problem.value_or("no problem"), "The map picture " + path + " " + c.says);
    EXPECT_TRUE(read.bytes.empty()) << c.name;
  }
}

TEST_F(PictureFiles, TheFirstMapPictureNameThereIsTheOneRead) {
  namespace fs = std::filesystem;
  const std::string good = write("good.pic", picture(0xFD, 100, 100));
  fs::create_symlink(folder / "nowhere.pic", folder / "dangling.pic");
  // A link to itself is the shortest loop.
  fs::create_symlink("loop.pic", folder / "loop.pic");
  const std::string missing = (folder / "missing.pic").string();
  auto at = [&](const char* name) { return (folder / name).string(); };

  struct Case {
    std::vector<std::string> candidates;
    std::optional<std::string> problem;
  };
  // A missing candidate is passed over, but a dangling or looping link counts as present, so its
  // problem is reported instead of falling through to the good file; when no candidate exists the
  // message names hur3.pic rather than a path.
  const Case cases[] = {
      {{missing, good}, std::nullopt},
      {{at("dangling.pic"), good},
       "The map picture " + at("dangling.pic") + " is a link to a file that is not there."},
      {{at("loop.pic"), good},
       "The map picture " + at("loop.pic") + " is a link that leads round in a loop."},
      {{missing}, "The map picture hur3.pic was not found."},
  };
  for (const Case& c : cases) {
    // The first candidate identifies the case in a failure message.
    EXPECT_EQ(findMapPicture(c.candidates).problem, c.problem) << c.candidates.front();
  }
}

}  // namespace
}  // namespace weather::galeplot
