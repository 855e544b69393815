// The terminal device: the screen model drawn on a real terminal, keys read from it, pauses
// that sleep. It owns the terminal's mode from construction to destruction, and its signal
// handlers give the terminal back on every other way out.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/device.h"
#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/terminal_description.h"
#include "terminal/terminal_guard.h"

namespace weather {

// What the device takes from the platform's settings (app/settings.h).
struct TerminalSettings {
  long pauseStepMicroseconds = 1000;  // WEATHER_PAUSE_STEP_US
  // WEATHER_GRAPHICS: how the graphics screen is drawn; none: as the terminal's replies say.
  std::optional<GraphicsView> graphics;
};

// Keys kept while the program takes none (during a pause, or while the terminal is too small):
// sixteen times the longest line an entry holds. Keys past it are dropped, and the bell says so.
inline constexpr std::size_t kMaxQueuedKeys = 4096;
// The bell rings at most once in a burst of input; input that comes after the device has waited
// this long for it starts a new burst.
inline constexpr std::int64_t kBellQuietMicroseconds = 100'000;

// A resize is drawn once the window has kept its new size this long, so that dragging a window's
// edge, which sends a stream of sizes, repaints once rather than at every step.
inline constexpr std::int64_t kResizeSettleMicroseconds = 100'000;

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
  // The questions to the terminal, once, appended to `bytes` to go out with them (a frame's
  // bytes, when the questions go out with a frame).
  void askOnce(std::string& bytes);
  // Hands the replies the decoder set apart to the collector.
  void takeReplies();
  // Waits up to `timeoutUs` (-1: no limit) for input or a signal and takes what came.
  void waitForInput(std::int64_t timeoutUs);
  void readInput();
  // Queues decoded keys up to kMaxQueuedKeys; the rest are dropped.
  void queueKeys();
  // The bell to send with the next bytes, if a refusal asked for one this burst can still ring.
  std::string_view pendingBell();
  void takeSignals();
  // Reads the window's size; a size that differs from the last one read is redrawn once it has
  // settled, and one that does not changes nothing.
  void readSize();
  // Has a resize whose size has settled by now drawn whole at the next frame; gives whether one
  // had.
  bool settleResize();
  void learnGraphics();
  void applyCaps();
  bool fits(const Screen& screen) const;
  void showSizeNotice(const Screen& screen);
  void writeAll(std::string_view bytes);

  int in_;
  int out_;
  TerminalSettings settings_;
  Renderer renderer_;
  std::optional<TerminalGuard> guard_;  // taken once the terminal's entry is read
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::vector<Key> decoded_;          // what the decoder gave from one read, before it is queued
  std::vector<std::string> replies_;  // the terminal's replies from one read
  TerminalFacts facts_;
  bool asked_ = false;
  ReplyCollector collector_{false, 0, {}};
  TerminalDescription description_;
  bool described_ = false;
  bool bellPending_ = false;
  bool bellRungThisBurst_ = false;
  int rows_ = 0, columns_ = 0;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  // When the last resize that changed the size came; 0 when none waits to be drawn.
  std::int64_t resizedAt_ = 0;
  int colours_ = 8;
  bool bold_ = true, reverse_ = true;  // the terminal has bold and reverse video
  // The terminal's own sequences for these, from its entry (empty where it has none).
  std::string showCursor_, hideCursor_, eraseLine_;
  bool scrollRegion_ = false;
  Charset charset_ = Charset::utf8;
  LineDrawing lines_;
  // Whether erasing fills with the current background and the terminal can erase characters
  // (terminfo "bce" and "ech"); without both, blanks are written as spaces.
  bool erasesInBackground_ = false;
  bool noticeShown_ = false;
  std::string leaveAltScreen_;  // what takes the terminal off its alternate screen
  // How the graphics screen is drawn, known from the first graphics frame on; the cell size in
  // device pixels when the terminal told it, else the size sixel terminals mostly have.
  GraphicsView graphics_ = GraphicsView::braille;
  terminal::CellSize cell_{10, 20};
  std::string frame_;
};

}  // namespace weather
