// Any byte stream into the key decoder, cut into reads at any points with any time between
// them, with or without sequences from a terminfo entry (some of them the start of a reply), and
// with or without replies expected for a while. Every key has one of the two shapes, every reply
// is bounded and starts with Escape, the decoder never asks to be woken in the past nor later
// than its timeouts or the end of the expected replies, a timed-out wait always settles the held
// bytes, and the keys and replies are the same when the reads are cut byte by byte. Then a
// control string of any content, cut anywhere and coming at any pace the string timeout allows,
// gives no key and is one reply or, too long, none; and a reply cut anywhere after its opening
// bytes, coming at any pace while replies are expected, is that reply and no key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "terminal/key_decoder.h"

namespace {

using weather::Key;
using weather::KeyDecoder;
using weather::specialKey;
using weather::fuzz::require;
namespace scan = weather::scan;

using Extra = std::vector<std::pair<std::string, Key>>;

// What a terminfo entry lists for a vt100-like terminal in keypad mode: sequences that the
// built-in rules end early ("\x1b[[A" after "\x1b[["), and ones that clash with them.
Extra listedSequences() {
  return {{"\x1bOA", specialKey(scan::up)},
          {"\x1bOB", specialKey(scan::down)},
          {"\x1bOP", specialKey(scan::f1)},
          {"\x1b[11~", specialKey(scan::f1)},
          {"\x1b[[A", specialKey(scan::f1)},
          {"\x1b[1;2A", specialKey(scan::up)},
          {"\x1b[2~", specialKey(scan::insert)},
          {"\x1b[3~", specialKey(scan::del)},
          {"\x1b[Z", specialKey(15)},
          {"\x1bOw", Key(1, '7')},
          {"\x1b[23~", specialKey(scan::f11)},
          {"\x1b[23$", specialKey(scan::f11)},
          {"\x1b[H", specialKey(scan::home)},
          {"\x1b[4h", specialKey(scan::insert)},
          {"\x1b[M", specialKey(scan::del)},
          {"\x1b", Key(1, 27)},
          {"\x1b[A\x1b[B", specialKey(scan::end)},
          {"\x7f", Key(1, 8)}};
}

// An entry that lists the start of a reply as keys: "ESC [" for Up, as odd entries do, and the
// openings of DCS and APC strings.
Extra replyOpenings() {
  return {{"\x1b[", specialKey(scan::up)},
          {"\x1b[6;", specialKey(static_cast<std::uint8_t>(scan::f1 + 4))},
          {"\x1bP", specialKey(scan::f1)},
          {"\x1b_", specialKey(static_cast<std::uint8_t>(scan::f1 + 1))}};
}

// Sequences the fuzzer makes up, kept or thrown away by the decoder as it sees fit.
Extra madeUpSequences(FuzzedDataProvider& input) {
  Extra extra;
  const int count = input.ConsumeIntegralInRange<int>(0, 3);
  for (int i = 0; i < count; ++i) {
    std::string sequence = input.ConsumeRandomLengthString(40);
    if (input.ConsumeBool()) sequence.insert(sequence.begin(), '\x1b');
    Key key;
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        key = specialKey(input.ConsumeIntegral<std::uint8_t>());
        break;
      case 1:
        key = Key(1, static_cast<char>(input.ConsumeIntegralInRange<int>(1, 255)));
        break;
      default:
        break;  // an entry naming no key
    }
    extra.emplace_back(std::move(sequence), std::move(key));
  }
  return extra;
}

void checkReplies(const std::vector<std::string>& replies, std::size_t from) {
  for (std::size_t i = from; i < replies.size(); ++i) {
    require(
        !replies[i].empty() && replies[i].size() <= weather::kMaxReply && replies[i][0] == '\x1b',
        "a reply starts with Escape and is at most kMaxReply bytes");
  }
}

// A control string with the fuzzer's content, kept free of the bytes that end it, fed in pieces.
void checkString(FuzzedDataProvider& input) {
  static constexpr char kOpeners[] = {'P', '_', ']'};
  const char opener = kOpeners[input.ConsumeIntegralInRange<int>(0, 2)];
  std::string content = input.ConsumeRandomLengthString(6000);
  std::erase_if(content, [opener](char c) { return c == '\x1b' || (opener == ']' && c == '\a'); });
  // With nothing inside, Escape, the opening byte and Escape may be Alt and a key, then Escape:
  // they must come together, and the fuzzer's timing would part them. One byte is enough.
  if (content.empty()) content = "1";
  const std::string bytes = std::string("\x1b") + opener + content + "\x1b\\";
  KeyDecoder decoder;
  std::vector<Key> keys;
  std::vector<std::string> replies;
  std::int64_t now = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length =
        std::min<std::size_t>(bytes.size() - at, input.ConsumeIntegralInRange<std::size_t>(1, 64));
    decoder.feed(std::string_view(bytes).substr(at, length), now, keys, replies);
    at += length;
    // The opening bytes alone must come on together; after them the string may take its time.
    now += at <= 2 ? 0 : input.ConsumeIntegralInRange<int>(0, weather::kStringTimeoutMs - 1);
  }
  decoder.tick(now + 1'000'000, keys, replies);
  require(keys.empty(), "no key comes from inside a control string");
  const bool fits = bytes.size() <= weather::kMaxReply;
  require(replies.size() == (fits ? 1u : 0u), "a string is one reply, or none when too long");
  require(!fits || replies[0] == bytes, "a reply is handed out as its bytes came");
}

// A reply to one of the questions with the fuzzer's numbers, cut anywhere after its opening bytes
// and coming at any pace while replies are expected, with or without an entry listing its start.
void checkSlowReply(FuzzedDataProvider& input) {
  std::string numbers = input.ConsumeRandomLengthString(40);
  std::erase_if(numbers, [](char c) { return (c < '0' || c > '9') && c != ';'; });
  std::string bytes;
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      bytes = "\x1b[?" + numbers + "c";
      break;
    case 1:
      bytes = "\x1b[" + numbers + "t";
      break;
    case 2:
      bytes = "\x1b[?" + numbers + "$y";
      break;
    case 3:
      bytes = "\x1b_G" + numbers + ";OK\x1b\\";
      break;
    default:
      bytes = "\x1bP>|" + numbers + "\x1b\\";
      break;
  }
  const std::int64_t untilMs = input.ConsumeIntegralInRange<std::int64_t>(1, 100'000);
  KeyDecoder decoder(input.ConsumeBool() ? replyOpenings() : Extra{});
  decoder.expectReplies(untilMs);
  std::vector<Key> keys;
  std::vector<std::string> replies;
  std::int64_t now = 0;
  // The opening bytes come together (Escape alone is the Escape key); after them, any piece at
  // any time before the wait runs out.
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = std::min<std::size_t>(
        bytes.size() - at, input.ConsumeIntegralInRange<std::size_t>(at == 0 ? 2 : 1, 16));
    decoder.feed(std::string_view(bytes).substr(at, length), now, keys, replies);
    at += length;
    now = input.ConsumeIntegralInRange<std::int64_t>(now, untilMs - 1);
    decoder.tick(now, keys, replies);
  }
  decoder.tick(untilMs + 1'000'000, keys, replies);
  require(keys.empty(), "no key comes from a reply cut anywhere after its opening bytes");
  require(replies.size() == 1 && replies[0] == bytes, "a reply coming slowly is one reply");
}

void checkKeys(const std::vector<Key>& keys, std::size_t from) {
  for (std::size_t i = from; i < keys.size(); ++i) {
    const Key& key = keys[i];
    require((key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0'),
            "a key is one character other than 0, or 0 and a scan code");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Extra extra;
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 1:
      extra = listedSequences();
      break;
    case 2:
      extra = replyOpenings();
      break;
    default:
      break;
  }
  for (auto& entry : madeUpSequences(input)) extra.push_back(std::move(entry));

  // `whole` takes each read as it comes; `bytewise` takes the same bytes one at a time, each
  // at the time its read came.
  KeyDecoder whole(extra);
  KeyDecoder bytewise(extra);
  std::vector<Key> wholeKeys, bytewiseKeys;
  std::vector<std::string> wholeReplies, bytewiseReplies;
  std::int64_t now = input.ConsumeIntegralInRange<std::int64_t>(0, 1'000'000);
  std::size_t bytesFed = 0;
  // Replies expected until this time, as after the questions went out; none: not expected.
  std::optional<std::int64_t> repliesUntil;
  if (input.ConsumeBool()) {
    repliesUntil = now + input.ConsumeIntegralInRange<int>(0, 3000);
    whole.expectReplies(*repliesUntil);
    bytewise.expectReplies(*repliesUntil);
  }

  switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      checkString(input);
      break;
    case 1:
      checkSlowReply(input);
      break;
    default:
      break;
  }
  while (input.remaining_bytes() > 0) {
    const std::size_t seen = wholeKeys.size();
    const std::size_t repliesSeen = wholeReplies.size();
    // Time between reads: mostly around the Escape timeout, now and then a long idle.
    now += input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(0, 2 * weather::kEscapeTimeoutMs)
                               : input.ConsumeIntegral<std::uint16_t>();
    // The answers came: replies are no longer expected.
    if (repliesUntil && input.ConsumeIntegralInRange<int>(0, 15) == 0) {
      repliesUntil.reset();
      whole.stopExpectingReplies();
      bytewise.stopExpectingReplies();
    }
    // How long held bytes may wait at most: their own timeout, or until replies are no longer
    // expected.
    const std::int64_t expectedFor = repliesUntil ? *repliesUntil - now : -1;
    if (input.ConsumeIntegralInRange<int>(0, 3) == 0) {
      // A wait that ends with no bytes: anything held that is due comes out.
      whole.tick(now, wholeKeys, wholeReplies);
      bytewise.tick(now, bytewiseKeys, bytewiseReplies);
      require(whole.msUntilDeadline(now) != 0, "a tick leaves nothing due");
    } else {
      const std::string bytes = input.ConsumeRandomLengthString(64);
      whole.feed(bytes, now, wholeKeys, wholeReplies);
      if (bytes.empty()) bytewise.feed(bytes, now, bytewiseKeys, bytewiseReplies);
      for (const char byte : bytes) {
        bytewise.feed(std::string(1, byte), now, bytewiseKeys, bytewiseReplies);
      }
      bytesFed += bytes.size();
      // Held bytes wait for the timeout from the last byte that came, or while replies are
      // expected, perhaps as long as they are.
      const int wait = whole.msUntilDeadline(now);
      require(bytes.empty() || wait == -1 || wait == weather::kEscapeTimeoutMs ||
                  wait == weather::kStringTimeoutMs || wait == expectedFor,
              "after a read, held bytes wait the whole timeout or while replies are expected");
    }
    const int wait = whole.msUntilDeadline(now);
    require(wait == -1 || (wait >= 0 &&
                           wait <= std::max<std::int64_t>(weather::kStringTimeoutMs, expectedFor)),
            "the wait is -1 or from now to the timeout or the end of the expected replies");
    require(bytewise.msUntilDeadline(now) == wait, "cutting the reads does not change the wait");
    checkKeys(wholeKeys, seen);
    checkReplies(wholeReplies, repliesSeen);
    require(wholeKeys == bytewiseKeys, "cutting the reads does not change the keys");
    require(wholeReplies == bytewiseReplies, "cutting the reads does not change the replies");
    require(wholeKeys.size() <= bytesFed, "no more keys than bytes");
  }
  // Long after the last byte everything held has come out.
  now += 1'000'000;
  whole.tick(now, wholeKeys, wholeReplies);
  require(whole.msUntilDeadline(now) == -1, "nothing is held long after the last byte");
  checkKeys(wholeKeys, 0);
  require(wholeKeys.size() <= bytesFed, "no more keys than bytes");
  return 0;
}
