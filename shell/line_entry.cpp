// Editing keys of a line entry. Control characters and unknown special keys are ignored, so
// nothing but printable code-page-437 characters ever enters a line.
#include "shell/line_entry.h"

namespace weather {

LineEditor::Result LineEditor::handleKey(const Key& key) {
  if (isSpecialKey(key)) {
    switch (static_cast<std::uint8_t>(key[1])) {
      case scan::left:
        if (cursor_ == 0) return Result::ignored;
        --cursor_;
        return Result::changed;
      case scan::right:
        if (cursor_ == text_.size()) return Result::ignored;
        ++cursor_;
        return Result::changed;
      case scan::home:
        cursor_ = 0;
        return Result::changed;
      case scan::end:
        cursor_ = text_.size();
        return Result::changed;
      case scan::del:
        if (cursor_ == text_.size()) return Result::ignored;
        text_.erase(cursor_, 1);
        return Result::changed;
      default:
        return Result::ignored;
    }
  }
  if (key.size() != 1) return Result::ignored;
  const auto ch = static_cast<std::uint8_t>(key[0]);
  switch (ch) {
    case kEnter:
      return Result::done;
    case kBackspace:
      if (cursor_ == 0) return Result::ignored;
      text_.erase(--cursor_, 1);
      return Result::changed;
    case kEscape:
      text_.clear();
      cursor_ = 0;
      return Result::changed;
    default:
      break;
  }
  if (ch < 32 || ch == 127) return Result::ignored;
  if (text_.size() >= maxLength_) return Result::refused;
  text_.insert(cursor_++, 1, static_cast<char>(ch));
  return Result::changed;
}

}  // namespace weather
