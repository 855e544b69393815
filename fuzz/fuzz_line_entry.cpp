// Any keys typed into line entry, on a 40- or 80-column text screen or on the graphics screen
// (where every character is drawn into the pixels), from any place the prompt leaves the cursor:
// entry after entry until the keys run out. At every key wait the cursor is on the screen, and
// every line given back is at most 255 printable characters.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "shell/console.h"
#include "shell/device.h"
#include "shell/key.h"
#include "shell/screen.h"

namespace {

using weather::Key;
using weather::Screen;
using weather::specialKey;
using weather::fuzz::require;
namespace scan = weather::scan;

void checkCursor(const Screen& screen, int width) {
  require(screen.width() == width, "line entry keeps the screen's width");
  require(screen.cursorRow() >= 1 && screen.cursorRow() <= Screen::kRows, "the cursor row is 1-25");
  require(screen.cursorColumn() >= 1 && screen.cursorColumn() <= width,
          "the cursor column is within the width");
}

// Keys from a queue; once they run out every wait is answered with Enter, so each entry ends.
// The screen is checked at every wait, that is after every key.
class FuzzDevice : public weather::Device {
 public:
  explicit FuzzDevice(int width) : width_(width) {}

  void add(Key key) { keys_.push_back(std::move(key)); }
  bool empty() const { return keys_.empty(); }

  Key pollKey() override {
    if (keys_.empty()) return {};
    Key key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  Key waitKey(const Screen& screen) override {
    checkCursor(screen, width_);
    require(screen.cursorVisible(), "the cursor is shown during entry");
    if (keys_.empty()) return Key(1, weather::kEnter);
    return pollKey();
  }
  void pause(const Screen&, long) override {}
  void present(const Screen&) override {}
  void printerLine(std::string_view) override {}
  void beep() override {}

 private:
  int width_;
  std::deque<Key> keys_;
};

// The special keys a keyboard gives, the editing ones first; scan code 3 is Ctrl+@.
constexpr std::uint8_t kSpecials[] = {
    scan::left, scan::right,  scan::home,     scan::end, scan::del, scan::insert, scan::up,
    scan::down, scan::pageUp, scan::pageDown, scan::f1,  scan::f11, scan::f12,    3,
    15};

// The keys, in order: a byte is an ordinary key of that character, except 0xFF, which takes
// the next byte: a special key from the table, a special key with that scan code, or the
// character 0xFF itself.
void addKeys(const std::vector<std::uint8_t>& bytes, FuzzDevice& device) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != 0xFF || at + 1 == bytes.size()) {
      device.add(Key(1, static_cast<char>(bytes[at])));
      continue;
    }
    const std::uint8_t next = bytes[++at];
    if (next < std::size(kSpecials)) {
      device.add(specialKey(kSpecials[next]));
    } else if (next == 0xFF) {
      device.add(Key(1, static_cast<char>(0xFF)));
    } else if (next == 0xFE) {
      device.add(Key{});  // no key at all
    } else if (next == 0xFD) {
      device.add(Key("\x1b[A", 3));  // three characters: no key either
    } else {
      device.add(specialKey(next));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int screenKind = input.ConsumeIntegralInRange<int>(0, 2);
  const int width = screenKind == 0 ? 40 : 80;
  const int row = input.ConsumeIntegralInRange<int>(1, Screen::kRows);
  const int column = input.ConsumeIntegralInRange<int>(1, width);
  const std::string prompt(input.ConsumeIntegralInRange<std::size_t>(0, 100), 'P');
  const bool questionMark = input.ConsumeBool();

  FuzzDevice device(width);
  addKeys(input.ConsumeRemainingBytes<std::uint8_t>(), device);

  weather::Console console(device, weather::DisplayMode::colour);
  if (screenKind == 2) {
    console.screen().setGraphicsMode();
  } else {
    console.setWidth(width);
  }
  console.moveCursor(row, column);
  // Entries one after another, as a dialogue asks its questions; a bounded number, so an
  // input of only Enter keys stays quick.
  for (int entries = 0; entries < 64; ++entries) {
    const std::string text = console.enterText(prompt, questionMark);
    require(text.size() <= weather::kMaxEntryLength, "a line holds at most 255 characters");
    for (const char ch : text) {
      const auto byte = static_cast<std::uint8_t>(ch);
      require(byte >= 32 && byte != 127, "a line holds only printable characters");
    }
    checkCursor(console.screen(), width);
    require(console.screen().cursorColumn() == 1, "Enter leaves the cursor at column 1");
    if (device.empty()) break;
  }
  return 0;
}
