// One round of questions to the terminal as the device runs it: asked once, the replies kept
// until the device attributes' reply or the timeout ends the round, and a reply's first bytes
// held back from the keys meanwhile. What to ask and what the replies mean is the description's
// (terminal/terminal_description.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/terminal_description.h"

namespace weather {

class TerminalQuestions {
 public:
  bool asked() const { return asked_; }
  // The questions to write, the first time only (empty after, or where the facts say not to
  // ask); the round starts at `nowMs`. A slow link may deliver a reply in pieces: until the
  // round is over, `decoder` holds a reply's start rather than type it.
  std::string_view ask(const TerminalFacts& facts, std::int64_t nowMs, KeyDecoder& decoder);
  // Takes the replies the decoder set apart, and empties `replies`; once the round is over the
  // decoder types what it held.
  void take(std::vector<std::string>& replies, std::int64_t nowMs, KeyDecoder& decoder);
  // The round is over: the device attributes came, or time is up, or nothing was asked.
  bool settled(std::int64_t nowMs) const { return collector_.settled(nowMs); }
  // Milliseconds until the round is over at the latest; 0 when it is.
  std::int64_t msLeft(std::int64_t nowMs) const { return collector_.msLeft(nowMs); }
  // The replies of the round so far, in their order.
  const std::vector<std::string>& replies() const { return collector_.replies(); }

 private:
  bool asked_ = false;
  ReplyCollector collector_{false, 0, {}};
};

}  // namespace weather
