// The keys typed while the program takes none (during a pause, or while the terminal is too
// small), kept in order up to a bound, and the bell that says keys were refused: once a burst.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "shell/key.h"

namespace weather {

// Keys kept while the program takes none: sixteen times the longest line an entry holds. Keys
// past it are dropped, and the bell says so.
inline constexpr std::size_t kMaxQueuedKeys = 4096;
// The bell rings at most once in a burst of input; input that comes after the device has waited
// this long for it starts a new burst.
inline constexpr std::int64_t kBellQuietMicroseconds = 100'000;

class KeyQueue {
 public:
  bool empty() const { return keys_.empty(); }
  // The oldest key; the queue must not be empty.
  Key pop();
  // Queues the decoded keys up to kMaxQueuedKeys, refusing the rest, and empties `decoded`.
  void take(std::vector<Key>& decoded);
  // A key was refused: the bell goes with the next bytes written.
  void refuse() { bellPending_ = true; }
  // Input came after the device had waited `waitedUs` for it: a long wait starts a new burst.
  void inputAfter(std::int64_t waitedUs);
  // The bell to send with the next bytes, if a refusal asked for one this burst can still ring.
  std::string_view bell();

 private:
  std::deque<Key> keys_;
  bool bellPending_ = false;
  bool bellRungThisBurst_ = false;
};

}  // namespace weather
