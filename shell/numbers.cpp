// Numbers as the console reads and shows them. Every value is a single-precision float; text is
// converted with correct rounding (std::from_chars / std::to_chars), never with a hand-made
// multiply loop, and neither direction depends on the C locale.
#include "shell/numbers.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <system_error>

namespace weather {

namespace {

bool isBlank(char ch) {
  return ch == ' ' || ch == '\t';
}
bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The parts of a number at the start of a text: [blanks][sign]digits[.[digits]] or
// [blanks][sign].digits. `end` is just past the last character that belongs to the number.
struct NumberText {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
  std::size_t end = 0;
};

std::optional<NumberText> scanNumber(std::string_view text) {
  NumberText number;
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    number.negative = text[at] == '-';
    ++at;
  }
  const std::size_t wholeStart = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  number.whole = text.substr(wholeStart, at - wholeStart);
  if (at < text.size() && text[at] == '.') {
    const std::size_t fractionStart = ++at;
    while (at < text.size() && isDigit(text[at])) ++at;
    number.fraction = text.substr(fractionStart, at - fractionStart);
  }
  // A sign or a point alone is not a number.
  if (number.whole.empty() && number.fraction.empty()) return std::nullopt;
  number.end = at;
  return number;
}

// Significant digits handed to from_chars. A value halfway between two floats never needs more
// than 112 significant digits, so 200 digits plus a final "1" standing for any non-zero digits
// cut off round exactly as the full text would, however long the text is.
constexpr std::size_t kKeptDigits = 200;

// Decimal exponents (value = 0.ddd x 10^exponent) outside which the answer is known without
// converting: above 39 the value is at least 10^39, beyond FLT_MAX; below -46 it is under
// 10^-47, less than half the smallest denormal (about 7.0e-46), and rounds to zero.
constexpr long long kLargestExponent = 39;
constexpr long long kSmallestExponent = -46;

float magnitudeOf(const NumberText& number) {
  // The digits are whole followed by fraction; find the first significant one.
  const std::size_t digitCount = number.whole.size() + number.fraction.size();
  auto digitAt = [&](std::size_t index) {
    return index < number.whole.size() ? number.whole[index]
                                       : number.fraction[index - number.whole.size()];
  };
  std::size_t first = 0;
  while (first < digitCount && digitAt(first) == '0') ++first;
  if (first == digitCount) return 0.0f;

  const long long exponent =
      static_cast<long long>(number.whole.size()) - static_cast<long long>(first);
  if (exponent > kLargestExponent) return FLT_MAX;
  if (exponent < kSmallestExponent) return 0.0f;

  // "0." digits [sticky 1] "e" exponent: at most 2 + 200 + 1 + 1 + 3 characters.
  std::array<char, kKeptDigits + 16> buffer{};
  char* out = buffer.data();
  *out++ = '0';
  *out++ = '.';
  const std::size_t kept = std::min(digitCount - first, kKeptDigits);
  for (std::size_t i = 0; i < kept; ++i) *out++ = digitAt(first + i);
  for (std::size_t i = first + kept; i < digitCount; ++i) {
    if (digitAt(i) != '0') {
      *out++ = '1';
      break;
    }
  }
  *out++ = 'e';
  out = std::to_chars(out, buffer.data() + buffer.size(), exponent).ptr;

  float value = 0.0f;
  const auto [end, error] = std::from_chars(buffer.data(), out, value);
  (void)end;
  if (error == std::errc::result_out_of_range) return exponent > 0 ? FLT_MAX : 0.0f;
  if (error != std::errc{}) return 0.0f;
  if (std::isinf(value)) return FLT_MAX;  // in case a library rounds up without reporting it
  return value;
}

// Turns "e+7", "e-9", "e+123" into "E+07", "E-09", "E+123".
std::string reshapeExponent(std::string_view text) {
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::string(text);
  std::string result(text.substr(0, e));
  result += 'E';
  std::size_t at = e + 1;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    result += text[at++];
  } else {
    result += '+';
  }
  while (at + 1 < text.size() && text[at] == '0') ++at;
  const std::string_view digits = text.substr(at);
  if (digits.size() < 2) result += '0';
  result += digits;
  return result;
}

// The digits of a number without its sign: "NaN", "Inf", or up to 7 significant digits with
// no trailing zeros, in exponent form when the exponent is 7 or more or below -4.
std::string unsignedDigits(float magnitude) {
  if (std::isnan(magnitude)) return "NaN";
  if (std::isinf(magnitude)) return "Inf";
  if (magnitude == 0.0f) return "0";
  // %.7g semantics; the longest answer is "1.234568e+38".
  std::array<char, 32> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(magnitude),
                    std::chars_format::general, 7);
  if (error != std::errc{}) return "?";
  return reshapeExponent(std::string_view(buffer.data(), end - buffer.data()));
}

// A number rounded for a picture field, sign apart: `whole` has no leading zeros ("0" when
// the whole part is zero) and `fraction` has exactly the field's decimals.
struct RoundedNumber {
  bool negative = false;
  std::string whole;
  std::string fraction;
};

// Every float has at most 149 binary, hence 149 decimal, fraction digits, so this many
// decimals give its exact value and the rounding below works on the value itself.
constexpr int kExactDecimals = 150;

// Rounds half away from zero, on the exact value of the float.
RoundedNumber roundForField(float value, std::size_t decimals) {
  RoundedNumber rounded;
  rounded.negative = std::signbit(value);
  // FLT_MAX has 39 whole digits; with the point and 150 decimals that is 190 characters.
  std::array<char, 256> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                          std::fabs(static_cast<double>(value)),
                                          std::chars_format::fixed, kExactDecimals);
  const std::string_view exact =
      error == std::errc{} ? std::string_view(buffer.data(), end - buffer.data()) : "0.0";
  const std::size_t point = exact.find('.');
  rounded.whole = std::string(exact.substr(0, point));
  const std::string_view exactFraction = exact.substr(point + 1);

  if (decimals >= exactFraction.size()) {
    rounded.fraction = std::string(exactFraction);
    rounded.fraction.append(decimals - exactFraction.size(), '0');
  } else {
    rounded.fraction = std::string(exactFraction.substr(0, decimals));
    if (exactFraction[decimals] >= '5') {
      // Carry through the fraction, then the whole part; a carry out of both adds a digit.
      bool carry = true;
      for (std::string* part : {&rounded.fraction, &rounded.whole}) {
        for (auto digit = part->rbegin(); carry && digit != part->rend(); ++digit) {
          carry = *digit == '9';
          *digit = carry ? '0' : static_cast<char>(*digit + 1);
        }
      }
      if (carry) rounded.whole.insert(rounded.whole.begin(), '1');
    }
  }
  // A value that rounds to zero prints without a minus sign.
  auto isZero = [](const std::string& digits) {
    return digits.find_first_not_of('0') == std::string::npos;
  };
  if (isZero(rounded.whole) && isZero(rounded.fraction)) rounded.negative = false;
  return rounded;
}

// A picture field: `wholePlaces` "#" before an optional point and `decimals` "#" after it.
struct Field {
  std::size_t wholePlaces = 0;
  std::size_t decimals = 0;
  std::size_t width() const { return wholePlaces + decimals + (decimals > 0 ? 1 : 0); }
};

// The field starting at `at`, if one does: #+(.#+)? or .#+ ; a "." with no "#" after it is text.
std::optional<Field> fieldAt(std::string_view picture, std::size_t at) {
  Field field;
  std::size_t end = at;
  while (end < picture.size() && picture[end] == '#') ++end;
  field.wholePlaces = end - at;
  if (end + 1 < picture.size() && picture[end] == '.' && picture[end + 1] == '#') {
    const std::size_t decimalsStart = ++end;
    while (end < picture.size() && picture[end] == '#') ++end;
    field.decimals = end - decimalsStart;
  }
  if (field.width() == 0) return std::nullopt;
  return field;
}

// The value right-aligned in the field; "%" and the whole rounded number when it does not fit.
std::string fillField(const Field& field, float value) {
  if (!std::isfinite(value)) {
    return std::string("%") + (std::signbit(value) && !std::isnan(value) ? "-" : "") +
           unsignedDigits(std::fabs(value));
  }
  const RoundedNumber rounded = roundForField(value, field.decimals);
  const bool hasPoint = field.decimals > 0;
  const std::string sign = rounded.negative ? "-" : "";
  const std::string fraction = hasPoint ? "." + rounded.fraction : "";

  std::string text = sign + rounded.whole + fraction;
  // With a point, a zero whole part is dropped when the field has no room for it.
  if (text.size() > field.width() && hasPoint && rounded.whole == "0") text = sign + fraction;
  if (text.size() > field.width()) return "%" + sign + rounded.whole + fraction;
  return std::string(field.width() - text.size(), ' ') + text;
}

}  // namespace

float leadingNumber(std::string_view text) {
  const std::optional<NumberText> number = scanNumber(text);
  if (!number) return 0.0f;
  const float magnitude = magnitudeOf(*number);
  // Zero is always +0, whatever sign the text had.
  if (magnitude == 0.0f) return 0.0f;
  return number->negative ? -magnitude : magnitude;
}

bool isWholeNumberText(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isBlank(text[end - 1])) --end;
  const std::optional<NumberText> number = scanNumber(text.substr(0, end));
  return number && number->end == end;
}

std::string formatNumber(float value) {
  const bool negative = std::signbit(value) && !std::isnan(value) && value != 0.0f;
  std::string text(1, negative ? '-' : ' ');
  text += unsignedDigits(std::fabs(value));
  text += ' ';
  return text;
}

std::string formatUsing(std::string_view picture, std::initializer_list<float> values) {
  std::string result;
  const float* next = values.begin();
  std::size_t at = 0;
  while (at < picture.size()) {
    const std::optional<Field> field = fieldAt(picture, at);
    if (!field) {
      result += picture[at++];
      continue;
    }
    if (next == values.end()) break;
    result += fillField(*field, *next++);
    at += field->width();
  }
  return result;
}

}  // namespace weather
