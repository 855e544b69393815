// galeplot from the storm's name to the hand-over on the scripted device: the refused first
// position, the map, new positions (one repeated, one refused), the track shown and hidden,
// and the end; checked on the screen memory and the text rows.
#include "galeplot/galeplot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "galeplot/graphics.h"
#include "galeplot/map_screen.h"
#include "galeplot/projection.h"
#include "shell/scripted_device.h"
#include "tests/support/dialogue.h"
#include "tests/support/golden.h"

namespace weather::galeplot {
namespace {

using Wait = ScriptedDevice::Wait;

// Runs in a folder of its own holding a small map picture: a line across and a line down.
class Galeplot : public ::testing::Test {
 protected:
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("galeplot-run-" + std::to_string(::getpid()));
  std::filesystem::path before = std::filesystem::current_path();
  ScreenMemory map{};

  void SetUp() override {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    for (int x = 0; x < 640; ++x) setPixel(map, x, 100, true);
    for (int y = 0; y < 192; ++y) setPixel(map, 300, y, true);
    std::ofstream file("hur3.pic", std::ios::binary);
    const unsigned char header[] = {0xFD, 0x00, 0xB8, 0, 0, 0x00, 0x40};
    file.write(reinterpret_cast<const char*>(header), sizeof header);
    file.write(reinterpret_cast<const char*>(map.data()), map.size());
  }
  void TearDown() override {
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
  }
};

// The map with symbols at the given positions, as placing them would draw it.
ScreenMemory expectedMap(const ScreenMemory& map,
                         std::initializer_list<std::pair<float, float>> at) {
  Screen screen;
  Graphics graphics(screen);
  graphics.setGraphicsMode();
  const Image symbol = buildStormSymbol(graphics);
  graphics.setViewport(kMapViewport);
  graphics.setWorldWindow(kMapWindow);
  screen.pixels() = map;
  for (const auto& [longitude, latitude] : at) {
    graphics.placeImage(longitude - kCornerWest, latitude + kCornerNorth, symbol);
  }
  return screen.pixels();
}

// Pixel rows 0-151 of the map (above the name and readout rows), where only symbols change.
bool sameMapArea(const ScreenMemory& a, const ScreenMemory& b) {
  for (int y = 0; y < 152; ++y) {
    for (int x = 0; x < 640; x += 8) {
      if (a[byteOffset(x, y)] != b[byteOffset(x, y)]) return false;
    }
  }
  return true;
}

TEST_F(Galeplot, FromTheNameToTheHandOver) {
  const std::string keys =
      "ANDREW\r"
      "-120\r-80\r"          // a longitude off the map, then Miami's
      "40\r25.5\r"           // a latitude off the map, then one on it
      "\r\r"                 // the second position repeats the first
      "1-79\r40\r-78\r26\r"  // refused at latitude 40 without a word, then taken
      "22x3";                // the track shown and hidden, a key that is no choice
  const testing::Dialogue run = testing::runDialogue(runGaleplot, DisplayMode::colour, keys);
  EXPECT_EQ(run.handedTo, "MENU");
  const ScriptedDevice& device = run.device;
  EXPECT_EQ(device.keysLeft(), 0u);

  const auto& frames = device.frames();
  // The range messages stood on row 11 during their pauses, black on white.
  std::vector<const ScriptedDevice::Frame*> pauses;
  for (const auto& frame : frames) {
    if (frame.wait == Wait::pause) pauses.push_back(&frame);
  }
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0]->steps, 3000);
  EXPECT_EQ(pauses[0]->screen.rowText(11).substr(0, 34), "******** ERROR *******  -97 TO -43");
  EXPECT_EQ(pauses[0]->screen.at(11, 1).fg, 0);
  EXPECT_EQ(pauses[0]->screen.at(11, 1).bg, 15);
  EXPECT_EQ(pauses[1]->screen.rowText(11).substr(0, 48),
            " *** ERROR ***  ENTER RANGE OF 7 TO 37 , PLEASE.");
  EXPECT_EQ(pauses[1]->screen.rowText(13).substr(0, 38), "ENTER latitude in the range of 7 to 37");
  EXPECT_EQ(pauses[1]->screen.rowText(7).substr(0, 46),
            "to 37\xF8 north  and  from -97\xF8 west to -43\xF8 west");

  // The frames at the choice prompt, in order: after the second position, after the third,
  // after the first and second showing of the track, after the key that is no choice.
  std::vector<const Screen*> choices;
  for (const auto& frame : frames) {
    if (frame.wait == Wait::key && frame.screen.mode() == ScreenMode::graphics &&
        frame.screen.rowText(25).find("ENTER  1 for new location") != std::string::npos) {
      choices.push_back(&frame.screen);
    }
  }
  ASSERT_EQ(choices.size(), 5u);
  // One symbol for the repeated position, on the picture.
  EXPECT_TRUE(sameMapArea(choices[0]->pixels(), expectedMap(map, {{-80, 25.5f}})));
  EXPECT_EQ(choices[0]->rowText(23).substr(2, 23), "-80.00 W    25.50 N    ");
  EXPECT_EQ(choices[0]->rowText(20).substr(8, 6), "ANDREW");
  // The third position replaced the second's symbol; the refused one left no trace.
  EXPECT_TRUE(sameMapArea(choices[1]->pixels(), expectedMap(map, {{-78, 26}})));
  EXPECT_EQ(choices[1]->rowText(23).substr(2, 23), "-78.00 W    26.00 N    ");
  // Shown: positions 1 and 2 toggle at the same point (no change), the newest stays.
  EXPECT_TRUE(sameMapArea(choices[2]->pixels(), expectedMap(map, {{-78, 26}})));
  EXPECT_EQ(choices[3]->pixels(), choices[1]->pixels());
  EXPECT_EQ(choices[4]->pixels(), choices[1]->pixels());

  const Screen& handOver = device.lastFrame().screen;
  EXPECT_EQ(handOver.mode(), ScreenMode::text);
  EXPECT_EQ(handOver.rowText(10).substr(0, 46), "         .....LOADING MAIN MENU, PLEASE WAIT !");
}

TEST_F(Galeplot, TheTrackShowsEveryPositionAndHidesThemAgain) {
  const std::string keys = "\r-80\r25\r-70\r20\r1-60\r30\r223";
  const testing::Dialogue run = testing::runDialogue(runGaleplot, DisplayMode::monochrome, keys);
  EXPECT_EQ(run.handedTo, "MENU");
  const ScriptedDevice& device = run.device;
  std::vector<const Screen*> choices;
  for (const auto& frame : device.frames()) {
    if (frame.wait == Wait::key && frame.screen.rowText(25).find("ENTER  1") != std::string::npos) {
      choices.push_back(&frame.screen);
    }
  }
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_TRUE(sameMapArea(choices[1]->pixels(), expectedMap(map, {{-60, 30}})));
  EXPECT_TRUE(
      sameMapArea(choices[2]->pixels(), expectedMap(map, {{-80, 25}, {-70, 20}, {-60, 30}})));
  EXPECT_EQ(choices[3]->pixels(), choices[1]->pixels());
}

TEST_F(Galeplot, ALongNewPositionStaysOnItsRowAndTheMapStaysPut) {
  // Typed over the readout on row 23: the longitude from column 3, the latitude from column 15;
  // what would reach column 80 is refused, so nothing wraps into rows 24-25 or scrolls the map.
  const std::string keys =
      "\r-80\r25\r-75" + std::string(197, 'x') + "\r22" + std::string(200, 'y') + "\r1-70\r20\r3";
  const testing::Dialogue run = testing::runDialogue(runGaleplot, DisplayMode::colour, keys);
  EXPECT_EQ(run.handedTo, "MENU");
  const ScriptedDevice& device = run.device;
  EXPECT_EQ(device.beeps(), (200 - 77) + (202 - 65));

  std::vector<const Screen*> choices;
  for (const auto& frame : device.frames()) {
    if (frame.screen.mode() != ScreenMode::graphics) continue;
    EXPECT_EQ(frame.screen.scrollCount(), 0u);
    if (frame.wait == Wait::key && frame.screen.rowText(25).find("ENTER  1") != std::string::npos) {
      choices.push_back(&frame.screen);
    }
  }
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_TRUE(sameMapArea(choices[0]->pixels(), expectedMap(map, {{-75, 22}})));
  EXPECT_EQ(choices[0]->rowText(20).substr(8, 6), "      ");
  EXPECT_EQ(choices[0]->rowText(23).substr(2, 23), "-75.00 W    22.00 N    ");
  EXPECT_EQ(choices[0]->rowText(24), std::string(80, ' '));
  // The next position removes the symbol cleanly: only the newest one is left.
  EXPECT_TRUE(sameMapArea(choices[1]->pixels(), expectedMap(map, {{-70, 20}})));
  EXPECT_EQ(choices[1]->rowText(23).substr(2, 23), "-70.00 W    20.00 N    ");
}

TEST_F(Galeplot, AFullTrackRefusesAnotherPositionAndStaysIntact) {
  std::string keys = "\r-80\r25\r\r\r";
  // Positions 3 to 200 by Enter twice each, then one more choice of a new position.
  for (int n = 3; n <= 200; ++n) keys += "1\r\r";
  keys += "13";
  const testing::Dialogue run = testing::runDialogue(runGaleplot, DisplayMode::colour, keys);
  EXPECT_EQ(run.handedTo, "MENU");
  const ScriptedDevice& device = run.device;
  const auto& frames = device.frames();
  const auto full = std::find_if(frames.begin(), frames.end(), [](const auto& frame) {
    return frame.wait == Wait::pause &&
           frame.screen.rowText(25).find("The track is full") != std::string::npos;
  });
  ASSERT_NE(full, frames.end());
  EXPECT_EQ(device.keysLeft(), 0u);
}

}  // namespace
}  // namespace weather::galeplot
