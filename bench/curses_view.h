// A yardstick for the frame diff, for the benchmarks only: the same screen model drawn through
// curses (ncursesw) on an 80 x 25 xterm-256color terminal, counting the bytes curses writes for
// each frame. Every cell goes in as the very character and colours our renderer shows for it
// (lookFrame), so the two send the same picture and only their diffs differ.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "shell/screen.h"

namespace weather::bench {

class CursesView {
 public:
  // Starts curses on a pipe whose far end this view reads; throws std::runtime_error when it
  // cannot (no UTF-8 locale, no terminfo entry, a size other than 80 x 25).
  CursesView();
  ~CursesView();
  CursesView(const CursesView&) = delete;
  CursesView& operator=(const CursesView&) = delete;

  // Draws one frame (every cell, the cursor, then one update) and returns the bytes curses
  // wrote for it.
  std::size_t draw(const Screen& screen);
  // What curses wrote while it was set up, before the first frame (not a frame's cost).
  std::size_t setupBytes() const { return setupBytes_; }
  const std::string& setup() const { return setup_; }
  // The bytes of the last frame, to look at.
  const std::string& lastFrame() const { return lastFrame_; }

 private:
  struct Curses;
  std::size_t drain();

  std::unique_ptr<Curses> curses_;
  std::size_t setupBytes_ = 0;
  std::string setup_;
  std::string lastFrame_;
};

}  // namespace weather::bench
