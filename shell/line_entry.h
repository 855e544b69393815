// One line typed by the user: the text and the editing cursor as plain state, changed one key
// at a time. Drawing the line on the screen is the console's job.
#pragma once

#include <cstddef>
#include <string>

#include "shell/key.h"

namespace weather {

class LineEditor {
 public:
  enum class Result { ignored, changed, refused, done };

  explicit LineEditor(std::size_t maxLength) : maxLength_(maxLength) {}

  // Printable keys are inserted at the cursor; Backspace, Delete, Left, Right, Home and End
  // edit; Escape empties the line; Enter ends it. A key past the longest line is refused.
  Result handleKey(const Key& key);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }

 private:
  std::size_t maxLength_;
  std::string text_;
  std::size_t cursor_ = 0;
};

}  // namespace weather
