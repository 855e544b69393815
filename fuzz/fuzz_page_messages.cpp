// Any bytes as a message from the page to a browser session, and as a message from the session
// to the page's copy of the screen. A keys message is taken whole or refused whole: taken, it is
// 2 to 1024 bytes, every key is one character (not 0) or 0 and a scan code the page has a key
// for, and the keys encode back to the very message. A session message that is refused leaves
// the page's copy as it was; a frame that is taken leaves a copy that frames encode back to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "web/wire.h"

namespace {

using weather::fuzz::require;
namespace wire = weather::wire;

void checkKeys(std::string_view message) {
  const auto keys = wire::decodeKeys(message);
  if (!keys) return;
  require(message.size() >= 2 && message.size() <= wire::kMaxPageMessage,
          "a taken keys message is 2 to 1024 bytes");
  for (const weather::Key& key : *keys) {
    const bool ordinary = key.size() == 1 && key[0] != '\0';
    const bool special =
        weather::isSpecialKey(key) && wire::isPageScanCode(static_cast<std::uint8_t>(key[1]));
    require(ordinary || special, "every key is a character or 0 and a page scan code");
  }
  require(wire::encodeKeys(*keys) == message, "the keys encode back to the message");
}

void checkSessionMessage(std::string_view message) {
  wire::PageScreen page;
  page.at(3, 7) = weather::Cell{'X', 1, 2};
  const wire::PageScreen before = page;
  const auto read = wire::decodeSessionMessage(message, page);
  if (!read) {
    require(page == before, "a refused message leaves the page alone");
    return;
  }
  if (read->kind != wire::Kind::frame) {
    require(page == before, "only a frame changes the page");
    return;
  }
  // The page's copy as frames from the session's side reach it.
  wire::PageScreen shown = before, copy = before;
  const std::string frame = wire::encodeFrame(shown, page);
  if (!frame.empty()) {
    require(wire::decodeSessionMessage(frame, copy).has_value(), "an encoded frame is taken");
  }
  require(copy == page, "an encoded frame gives the same copy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  checkKeys(message);
  checkSessionMessage(message);
  return 0;
}
