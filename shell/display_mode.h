// The display mode every program is handed and hands on: colour, monochrome, or not yet settled
// (the next program asks). A plain value: the question that settles it, and the colour changes
// only colour mode makes, are the console's (shell/display_question.h).
#pragma once

#include <string_view>

#include "shell/key.h"

namespace weather {

enum class DisplayMode {
  colour,      // colours as each program chooses them; nobody asks again
  monochrome,  // grey on black throughout; nobody asks again
  askAgain,    // grey on black, and the next program asks the question again
};

// The mode a handed-in text stands for: exactly "C" colour, exactly "M" monochrome; anything
// else (a lower-case letter, the empty text, a longer text) leaves the question to be asked.
DisplayMode handedInDisplayMode(std::string_view text);
// The mode the answer to the colour question gives: "M" monochrome, "m" monochrome only for this
// program (the next one asks again), any other key colour.
DisplayMode answeredDisplayMode(const Key& answer);

}  // namespace weather
