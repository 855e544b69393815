// Golden screens for tests: a screen written as rows of text, with a second picture of one hex
// digit a cell for the foreground colour. A mismatch prints both pictures side by side.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/screen.h"

namespace weather::testing {

// The screen's rows with trailing blanks cut, code-page-437 bytes as they are.
std::vector<std::string> textPicture(const Screen& screen);
// One hex digit a cell for the foreground of every non-blank cell, a blank elsewhere; trailing
// blanks cut.
std::vector<std::string> colourPicture(const Screen& screen);
// As colourPicture, for the background of every cell (blank ones included).
std::vector<std::string> backgroundPicture(const Screen& screen);

// The colour picture of text rows that are each written in one colour: `rowDigits` holds one
// hex digit a row (any digit for empty rows).
std::vector<std::string> paint(const std::vector<std::string>& text, std::string_view rowDigits);

// Compares the screen with the expected text rows (and colour rows, when given). Missing rows
// at the end are expected empty.
::testing::AssertionResult screenMatches(const Screen& screen, const std::vector<std::string>& text,
                                         const std::vector<std::string>& colours = {});

}  // namespace weather::testing
