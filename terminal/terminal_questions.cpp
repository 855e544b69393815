// The round of questions: when it starts, what it keeps, and when it lets the decoder go.
#include "terminal/terminal_questions.h"

#include <utility>

namespace weather {

std::string_view TerminalQuestions::ask(const TerminalFacts& facts, std::int64_t nowMs,
                                        KeyDecoder& decoder) {
  if (asked_) return {};
  asked_ = true;
  const bool asking = shouldQuery(facts);
  collector_ = ReplyCollector(asking, nowMs, replyTimeout(facts));
  if (!asking) return {};
  decoder.expectReplies(nowMs + replyTimeout(facts).count());
  return queryBytes(facts);
}

void TerminalQuestions::take(std::vector<std::string>& replies, std::int64_t nowMs,
                             KeyDecoder& decoder) {
  for (std::string& reply : replies) collector_.take(std::move(reply), nowMs);
  replies.clear();
  if (collector_.settled(nowMs)) decoder.stopExpectingReplies();
}

}  // namespace weather
