// Draws galeplot's map screen with a storm track on it as a PNG, to look at: the real dialogue
// runs on the scripted device with a made-up track, the whole track is shown, and the screen
// memory is written out, each pixel two wide and four tall (close to its shape on a 4:3 screen).
//
//   map_screen_png OUT.png      (run where hur3.pic is, or beside it in the build's bin/)
#include <cstdio>
#include <string>
#include <vector>

#include "galeplot/galeplot.h"
#include "shell/graphics_memory.h"
#include "shell/scripted_device.h"
#include "tools/png_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  using namespace weather;
  ScriptedDevice device;
  // A storm from east of the Lesser Antilles to the Gulf coast.
  device.type("DEMO\r-55\r13\r-59\r14.5\r");
  const char* track[][2] = {{"-63", "16"},   {"-67", "18"}, {"-71", "19.5"}, {"-75", "21"},
                            {"-78.5", "23"}, {"-81", "25"}, {"-84", "27"},   {"-86.5", "29.5"}};
  for (const auto& position : track) {
    device.type(std::string("1") + position[0] + "\r" + position[1] + "\r");
  }
  device.type("2");  // the whole track, then the script ends at the next choice
  Console console(device, DisplayMode::colour);
  try {
    galeplot::runGaleplot(console);
  } catch (const ScriptExhausted&) {
  }
  const ScreenMemory& pixels = device.lastFrame().screen.pixels();
  constexpr int kScaleX = 2, kScaleY = 4;
  const int width = kScreenWidth * kScaleX, height = kScreenHeight * kScaleY;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      grey[static_cast<std::size_t>(y) * width + x] =
          pixelAt(pixels, x / kScaleX, y / kScaleY) ? 255 : 0;
    }
  }
  tools::writePng(argv[1], width, height, grey);
  std::printf("%s\n", argv[1]);
  return 0;
}
