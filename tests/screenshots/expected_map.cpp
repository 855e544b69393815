// What a pixel-exact terminal must show of galeplot's map screen: the real dialogue runs on the
// scripted device with the fields the screenshot test types (each ended by Enter), and the
// screen memory at the wait that follows is written as a 640 x 200 PBM. Rows 1-24 are the
// picture the terminal shows as pixels; row 25 holds the glyphs of the text it shows as text.
//
//   expected_map OUT.pbm FIELD...      (run where hur3.pic is, or beside it in the build's bin/)
#include <cstdio>
#include <string>

#include "galeplot/galeplot.h"
#include "shell/graphics_memory.h"
#include "shell/scripted_device.h"
#include "tests/screenshots/bitmap.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.pbm FIELD...\n", argv[0]);
    return 2;
  }
  using namespace weather;
  ScriptedDevice device;
  for (int i = 2; i < argc; ++i) device.type(std::string(argv[i]) + "\r");
  Console console(device, DisplayMode::colour);
  try {
    galeplot::runGaleplot(console);
  } catch (const ScriptExhausted&) {
  }
  const Screen& screen = device.lastFrame().screen;
  if (screen.mode() != ScreenMode::graphics || device.keysLeft() != 0) {
    std::fprintf(stderr, "%s: the fields did not lead to the map screen\n", argv[0]);
    return 1;
  }
  screenshots::Bitmap bitmap(kScreenWidth, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) bitmap.set(x, y, pixelAt(screen.pixels(), x, y));
  }
  if (!screenshots::writePbm(argv[1], bitmap)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
