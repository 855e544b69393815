// Any bytes as a typed line: the number it begins with, whether it is a whole number, and how
// that number is shown. A number read is always a finite float, and the text shown for any
// float has the console's shape: a sign or a blank, the digits, one blank.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "shell/numbers.h"

namespace {

using weather::fuzz::require;

// The console's shape of a shown number; " -1.234568E+38 " is the longest.
void checkShown(const std::string& shown) {
  require(!shown.empty(), "a shown number is not empty");
  require(shown.front() == ' ' || shown.front() == '-', "a shown number starts with ' ' or '-'");
  require(shown.back() == ' ', "a shown number ends with ' '");
  require(shown.size() <= 15, "a shown number is at most 15 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const float value = weather::leadingNumber(text);
  require(std::isfinite(value), "a number read is finite");
  require(std::fabs(value) <= FLT_MAX, "a number read is within the float range");
  require(value != 0.0f || !std::signbit(value), "a zero read is +0");
  // Neither a blank nor a letter is ever part of a number, so neither changes the value when
  // it follows the text.
  require(weather::leadingNumber(std::string(text) + " ") == value,
          "a blank after the text does not change the number");
  require(weather::leadingNumber(std::string(text) + "x") == value,
          "a letter after the text does not change the number");

  const bool whole = weather::isWholeNumberText(text);
  if (whole) {
    require(text.find_first_not_of(" \t+-.0123456789") == std::string_view::npos,
            "a whole number holds only blanks, signs, a point and digits");
    require(text.find_first_of("0123456789") != std::string_view::npos,
            "a whole number holds a digit");
  }
  require(weather::isWholeNumberText(std::string(text) + " \t") == whole,
          "blanks after the text do not change whether it is a whole number");

  const std::string shown = weather::formatNumber(value);
  checkShown(shown);
  // Shown without an exponent, the 7 significant digits read back within a millionth.
  if (shown.find('E') == std::string::npos) {
    const float back = weather::leadingNumber(shown);
    require(std::fabs(back - value) <= 1e-6f * std::fabs(value),
            "a number shown without an exponent reads back within 7 significant digits");
  }

  // Any float at all, NaN and infinities included, is shown in the same shape.
  if (size >= sizeof(float)) {
    float raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    checkShown(weather::formatNumber(raw));
  }
  return 0;
}
