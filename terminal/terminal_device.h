// The terminal device: the screen model drawn on a real terminal, keys read from it, pauses
// that sleep. It owns the terminal's mode from construction to destruction, and its signal
// handlers give the terminal back on every other way out. It runs the waiting loop and puts the
// parts together: the one description of the terminal and the renderer drawing with it, the key
// queue, the window and its notice, and the round of questions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/device.h"
#include "terminal/key_decoder.h"
#include "terminal/key_queue.h"
#include "terminal/renderer.h"
#include "terminal/terminal_description.h"
#include "terminal/terminal_guard.h"
#include "terminal/terminal_questions.h"
#include "terminal/terminal_window.h"

namespace weather {

// What the device takes from the platform's settings, read by the executable and handed down.
struct TerminalSettings {
  long pauseStepMicroseconds = 1000;  // WEATHER_PAUSE_STEP_US
  // What the environment says of the terminal (WEATHER_GRAPHICS among it).
  TerminalEnvironment environment;
};

// Thrown when the terminal goes away (end of input, hang-up): the suite ends at once.
struct TerminalGone {};

// It has no printer of its own: a printing device (printer/printing_device.h) stands before it.
class TerminalDevice : public Device {
 public:
  TerminalDevice(int inFd, int outFd, TerminalSettings settings);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  Key pollKey() override;
  Key waitKey(const Screen& screen) override;
  void pause(const Screen& screen, long steps) override;
  void present(const Screen& screen) override;
  void beep() override;

  // What the terminal can show. The questions go out at the first call (not with the menu's
  // frames: a terminal that prints an APC it does not know, as libvterm 0.1 does, would show the
  // kitty query there); this waits for their answer at most `bound` and the reply timeout,
  // keeping the keys typed meanwhile, and the description is fixed once the answer is in or
  // time is up.
  const TerminalDescription& describe(std::chrono::milliseconds bound);

 private:
  // Waits up to `timeoutUs` (-1: no limit) for input or a signal and takes what came.
  void waitForInput(std::int64_t timeoutUs);
  void readInput();
  // Hands what the decoder gave to the key queue and the questions.
  void takeDecoded();
  void takeSignals();
  // Reads the window's size; a size that differs from the last one read is redrawn once it has
  // settled.
  void readSize();
  // Has a resize whose size has settled by now drawn whole at the next frame; gives whether one
  // had.
  bool settleResize();
  // The window's width for the renderer: 80 where the terminal does not tell.
  int columns() const;
  void learnGraphics();
  void showSizeNotice(const Screen& screen);
  void writeAll(std::string_view bytes);

  int in_;
  int out_;
  TerminalSettings settings_;
  // What is known of the terminal before anything is asked, and the description made of it.
  TerminalFacts facts_;
  TerminalDescription description_;
  bool described_ = false;
  Renderer renderer_;
  std::optional<TerminalGuard> guard_;  // taken once the terminal's entry is read
  KeyDecoder decoder_;
  KeyQueue keys_;
  std::vector<Key> decoded_;          // what the decoder gave from one read, before it is queued
  std::vector<std::string> replies_;  // the terminal's replies from one read
  TerminalQuestions questions_;
  TerminalWindow window_;
  bool noticeShown_ = false;
  std::string frame_;
};

}  // namespace weather
