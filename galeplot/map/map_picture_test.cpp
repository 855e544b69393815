// The built map picture, read back as the tracker loads it: a memory image of the whole screen
// whose coast lies where storms entered at coastal places are drawn, and the picture tool's
// refusal of broken outline files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "galeplot/projection.h"
#include "shell/graphics_memory.h"

namespace weather::galeplot {
namespace {

constexpr std::size_t kHeaderSize = 7;

std::vector<std::uint8_t> pictureFile() {
  std::ifstream in(MAP_PICTURE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScreenMemory screen() {
  const auto bytes = pictureFile();
  ScreenMemory memory{};
  if (bytes.size() == kHeaderSize + memory.size()) {
    std::copy(bytes.begin() + kHeaderSize, bytes.end(), memory.begin());
  } else {
    ADD_FAILURE() << MAP_PICTURE << " holds " << bytes.size() << " bytes";
  }
  return memory;
}

// The grid crosses the map every five degrees whatever the coast does; its lines are left out
// when looking for the coast, or a place near one would pass on the grid alone.
bool onGrid(int x, int y) {
  for (int longitude = -95; longitude <= -45; longitude += 5) {
    if (x == pixelColumn(longitude)) return true;
  }
  for (int latitude = 10; latitude <= 30; latitude += 5) {
    if (y == pixelRow(latitude)) return true;
  }
  return false;
}

int mapPixelsNear(const ScreenMemory& memory, double longitude, double latitude, int radius) {
  const int column = pixelColumn(longitude);
  const int row = pixelRow(latitude);
  int count = 0;
  for (int y = row - radius; y <= row + radius; ++y) {
    for (int x = column - radius; x <= column + radius; ++x) {
      if (!onGrid(x, y) && pixelAt(memory, x, y)) ++count;
    }
  }
  return count;
}

struct Place {
  const char* name;
  double longitude;
  double latitude;
};

TEST(MapPictureTest, IsAMemoryImageOfTheWholeGraphicsScreen) {
  const auto bytes = pictureFile();
  ASSERT_EQ(bytes.size(), kHeaderSize + kScreenMemorySize);
  const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + kHeaderSize);
  // Marker, segment 0xB800 and offset 0 little-endian, then the 16384-byte length.
  EXPECT_EQ(header, (std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
}

TEST(MapPictureTest, LeavesTheTextEntryRowsDark) {
  const ScreenMemory memory = screen();
  for (int y = kViewportBottom + 1; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_FALSE(pixelAt(memory, x, y)) << "pixel " << x << "," << y;
    }
  }
}

TEST(MapPictureTest, DrawsTheOutlinesWhereTheyRun) {
  const ScreenMemory memory = screen();
  const std::vector<Place> places = {
      {"Miami", -80.19, 25.76},
      {"Havana", -82.36, 23.14},
      {"Galveston", -94.80, 29.30},
      {"Veracruz", -96.13, 19.20},
      {"Belize City", -88.19, 17.50},
      {"Kingston", -76.79, 17.97},
      {"San Juan", -66.11, 18.47},
      {"Bridgetown", -59.62, 13.10},
      {"Cartagena", -75.51, 10.39},
      {"Bermuda", -64.75, 32.30},
      // Borders: between Haiti and the Dominican Republic, Mexico and Guatemala, and the
      // states of Texas and Louisiana.
      {"Hispaniola's border", -71.75, 19.0},
      {"Mexico-Guatemala border", -90.5, 17.82},
      {"Texas-Louisiana line", -94.04, 32.5},
  };
  for (const Place& place : places) {
    EXPECT_GT(mapPixelsNear(memory, place.longitude, place.latitude, 2), 0) << place.name;
  }
}

TEST(MapPictureTest, LeavesOpenSeaAndInlandClear) {
  const ScreenMemory memory = screen();
  const std::vector<Place> places = {
      {"Atlantic east of the Bahamas", -67.5, 27.5},
      {"mid-Atlantic", -47.5, 22.5},
      {"Atlantic east of the Lesser Antilles", -52.5, 13.5},
      {"Caribbean Sea", -72.5, 13.5},
      {"Gulf of Mexico", -92.5, 24.0},
      {"inland Florida", -81.5, 28.0},
      {"inland Yucatan", -89.0, 19.8},
      {"Venezuela's plains", -66.0, 7.8},
  };
  for (const Place& place : places) {
    EXPECT_EQ(mapPixelsNear(memory, place.longitude, place.latitude, 3), 0) << place.name;
  }
}

TEST(MapPictureTest, IsMostlyDarkSoStormSymbolsStandOut) {
  const ScreenMemory memory = screen();
  int lit = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) lit += pixelAt(memory, x, y) ? 1 : 0;
  }
  EXPECT_LT(lit, kScreenWidth * kScreenHeight * 15 / 100);
}

// Runs the picture tool on an outline file and gives its exit status.
struct ToolRun {
  int status;
  bool wroteOutput;
  std::string message;
};

ToolRun runTool(const std::filesystem::path& input, const std::filesystem::path& folder) {
  const auto output = folder / "out.pic";
  const auto messages = folder / "messages.txt";
  const std::string command = std::string("'") + MAP_PICTURE_TOOL + "' '" + input.string() + "' '" +
                              output.string() + "' 2>'" + messages.string() + "'";
  const int raw = std::system(command.c_str());
  std::ifstream in(messages);
  const std::string message{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::filesystem::exists(output), message};
}

struct BadOutlines {
  const char* why;
  const char* text;
};

TEST(MapPictureToolTest, RefusesBrokenOutlinesAndWritesNoPicture) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("map-picture-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::vector<BadOutlines> cases = {
      {"empty file", ""},
      {"only comments and a section", "# nothing yet\ncoastline\n"},
      {"point before any section", "-80 25\n-81 26\n"},
      {"unknown section", "rivers\n-80 25\n"},
      {"one number", "coastline\n-80\n"},
      {"three numbers", "coastline\n-80 25 3\n"},
      {"not a number", "coastline\n-80 north\n"},
      {"latitude off the globe", "coastline\n-80 95\n"},
      {"longitude off the globe", "coastline\n-280 25\n"},
      {"number not finite", "coastline\nnan 25\n"},
  };
  for (const BadOutlines& bad : cases) {
    const auto input = folder / "coast.txt";
    std::ofstream(input) << bad.text;
    const ToolRun run = runTool(input, folder);
    EXPECT_NE(run.status, 0) << bad.why;
    EXPECT_FALSE(run.wroteOutput) << bad.why;
    EXPECT_FALSE(run.message.empty()) << bad.why;
    std::filesystem::remove(folder / "out.pic");
  }
  const ToolRun missing = runTool(folder / "no-such-file.txt", folder);
  EXPECT_NE(missing.status, 0);
  EXPECT_FALSE(missing.message.empty());

  // The same tool takes a good file, so the refusals above are about the input.
  const auto good = folder / "good.txt";
  std::ofstream(good) << "# a line\ncoastline\n-80 25\n-70 20\n\nborder\n-75 15\n-74 14\n";
  const ToolRun run = runTool(good, folder);
  EXPECT_EQ(run.status, 0) << run.message;
  EXPECT_TRUE(run.wroteOutput);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace weather::galeplot
