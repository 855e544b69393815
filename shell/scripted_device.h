// A device for tests: keys come from a queue, pauses take no time but are recorded, printer
// lines are kept, and the screen at every wait is kept as a frame to compare (also at a key wait
// that the terminal would not draw because the next key was already typed). Every beep counts.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "shell/device.h"

namespace weather {

// Thrown when a program waits for a key and the script has none left: the test has seen all
// it drove the program through.
struct ScriptExhausted {};

class ScriptedDevice : public Device {
 public:
  // Why a frame was shown.
  enum class Wait { key, pause, present };
  struct Frame {
    Wait wait;
    long steps;  // the pause's steps, 0 for other waits
    Screen screen;
  };

  // Queues every character of `keys` as one ordinary key.
  void type(std::string_view keys);
  void typeKey(const Key& key) { keys_.push_back(key); }
  // Keys that are not taken before the next wait; they arrive during it.
  std::size_t keysLeft() const { return keys_.size(); }

  const std::vector<Frame>& frames() const { return frames_; }
  const Frame& lastFrame() const { return frames_.back(); }
  const std::vector<std::string>& printed() const { return printed_; }
  std::vector<long> pauses() const;
  // The screens shown at the waits for a key, in order (copies: they outlive the device).
  std::vector<Screen> keyWaitScreens() const;
  int beeps() const { return beeps_; }

  Key pollKey() override;
  Key waitKey(const Screen& screen) override;
  void pause(const Screen& screen, long steps) override;
  void present(const Screen& screen) override;
  void printerLine(std::string_view line) override { printed_.emplace_back(line); }
  void beep() override { ++beeps_; }

 private:
  std::deque<Key> keys_;
  std::vector<Frame> frames_;
  std::vector<std::string> printed_;
  int beeps_ = 0;
};

}  // namespace weather
