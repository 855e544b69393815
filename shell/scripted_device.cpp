// The scripted device records a frame at every wait, so a test can look at each screen the
// user would have seen, in order.
#include "shell/scripted_device.h"

namespace weather {

void ScriptedDevice::type(std::string_view keys) {
  for (char ch : keys) keys_.emplace_back(1, ch);
}

std::vector<long> ScriptedDevice::pauses() const {
  std::vector<long> steps;
  for (const Frame& frame : frames_) {
    if (frame.wait == Wait::pause) steps.push_back(frame.steps);
  }
  return steps;
}

std::vector<Screen> ScriptedDevice::keyWaitScreens() const {
  std::vector<Screen> screens;
  for (const Frame& frame : frames_) {
    if (frame.wait == Wait::key) screens.push_back(frame.screen);
  }
  return screens;
}

Key ScriptedDevice::pollKey() {
  if (keys_.empty()) return {};
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

Key ScriptedDevice::waitKey(const Screen& screen) {
  frames_.push_back({Wait::key, 0, screen});
  if (keys_.empty()) throw ScriptExhausted{};
  return pollKey();
}

void ScriptedDevice::pause(const Screen& screen, long steps) {
  frames_.push_back({Wait::pause, steps, screen});
}

void ScriptedDevice::present(const Screen& screen) {
  frames_.push_back({Wait::present, 0, screen});
}

}  // namespace weather
