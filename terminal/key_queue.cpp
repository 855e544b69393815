// The key queue: a bounded line of keys, and a bell that a burst of refused keys rings once.
#include "terminal/key_queue.h"

#include <utility>

namespace weather {

Key KeyQueue::pop() {
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyQueue::take(std::vector<Key>& decoded) {
  for (Key& key : decoded) {
    if (keys_.size() < kMaxQueuedKeys) {
      keys_.push_back(std::move(key));
    } else {
      refuse();
    }
  }
  decoded.clear();
}

void KeyQueue::inputAfter(std::int64_t waitedUs) {
  if (waitedUs >= kBellQuietMicroseconds) bellRungThisBurst_ = false;
}

std::string_view KeyQueue::bell() {
  const bool ring = bellPending_ && !bellRungThisBurst_;
  bellPending_ = false;
  if (ring) bellRungThisBurst_ = true;
  return ring ? "\a" : "";
}

}  // namespace weather
