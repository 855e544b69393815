// The key queue: keys kept in order up to the bound, the rest refused, and the bell rung once a
// burst however many keys a burst refuses.
#include "terminal/key_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace weather {
namespace {

std::vector<Key> keys(std::size_t count, char ch) {
  return std::vector<Key>(count, Key(1, ch));
}

TEST(KeyQueue, KeepsKeysInOrderUpToTheBoundAndRingsOnceABurst) {
  KeyQueue queue;
  std::vector<Key> decoded = keys(kMaxQueuedKeys - 1, 'a');
  decoded.push_back("b");
  decoded.push_back("c");  // one past the bound
  decoded.push_back("d");
  queue.take(decoded);
  EXPECT_TRUE(decoded.empty());
  EXPECT_EQ(queue.bell(), "\a");
  EXPECT_EQ(queue.bell(), "") << "told once";
  std::string got;
  while (!queue.empty()) got += queue.pop();
  EXPECT_EQ(got, std::string(kMaxQueuedKeys - 1, 'a') + "b");
}

TEST(KeyQueue, ABurstRingsOnceAndInputAfterAQuietSpellRingsAgain) {
  const struct {
    const char* name;
    std::vector<std::int64_t> waitsUs;  // before each refused key, how long input was awaited
    std::string bells;
  } cases[] = {
      {"one burst", {0, 10, 99'999}, "\a"},
      {"a quiet spell between", {0, kBellQuietMicroseconds, 5}, "\a\a"},
      {"every key after a quiet spell", {0, 200'000, 200'000}, "\a\a\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyQueue queue;
    std::string bells;
    for (const std::int64_t waited : c.waitsUs) {
      queue.inputAfter(waited);
      queue.refuse();
      bells += queue.bell();
    }
    EXPECT_EQ(bells, c.bells);
  }
}

}  // namespace
}  // namespace weather
