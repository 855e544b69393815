#include "shell/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace weather {
namespace {

// A text as a failure message shows it: control bytes and bytes of 128 and above as \xNN, and
// long texts cut short with their length.
std::string shown(std::string_view text) {
  constexpr std::size_t kShownLength = 60;
  std::string result = "\"";
  for (const char ch : text.substr(0, kShownLength)) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 32 || byte >= 127 || ch == '"' || ch == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      result += escaped;
    } else {
      result += ch;
    }
  }
  result += "\"";
  if (text.size() > kShownLength) result += "... (" + std::to_string(text.size()) + " chars)";
  return result;
}

std::string repeated(std::size_t count, char ch) {
  return std::string(count, ch);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

struct LeadingNumberCase {
  std::string text;
  float expected;
};

TEST(LeadingNumberTest, ReadsTheNumberTheTextBeginsWith) {
  const std::vector<LeadingNumberCase> cases = {
      // Plain numbers, and the rest of the text ignored.
      {"7", 7.0f},
      {"7x", 7.0f},
      {"12.0", 12.0f},
      {"6.5", 6.5f},
      {"-130.5", -130.5f},
      {"1987 AD", 1987.0f},
      {"0abc", 0.0f},
      {"5.x", 5.0f},
      {"1.2.3", 1.2f},
      // Nearest float, not an accumulation of rounding errors.
      {"29.7", 29.7f},
      {"29.95", 29.95f},
      {"0.1", 0.1f},
      {"-0.3", -0.3f},
      {"16777217", 16777216.0f},  // halfway: ties to even
      {"16777219", 16777220.0f},
      {"000000000000000000000000000000000000000000000000042", 42.0f},
      {"1.000000059604644775390625", 1.0f},  // exactly halfway between 1 and the next float
      // ...and above halfway only in a digit far beyond the 200 kept.
      {"1.000000059604644775390625" + repeated(300, '0') + "1", std::nextafter(1.0f, 2.0f)},
      {"." + repeated(100'000, '3'), 1.0f / 3.0f},
      {"0." + repeated(100'000, '9'), 1.0f},
      // Accepted forms beyond plain signed decimals.
      {"  \t 42", 42.0f},
      {"+4", 4.0f},
      {".5", 0.5f},
      {"-.5", -0.5f},
      {"5.", 5.0f},
      {"-5.", -5.0f},
      // Not numbers, or numbers that stop early.
      {"", 0.0f},
      {"abc", 0.0f},
      {"-", 0.0f},
      {"+", 0.0f},
      {".", 0.0f},
      {"-.", 0.0f},
      {"--5", 0.0f},
      {"+-5", 0.0f},
      {"- 5", 0.0f},
      {"1 2", 1.0f},
      {"1e999", 1.0f},
      {"2E3", 2.0f},
      {"0x10", 0.0f},
      {"nan", 0.0f},
      {"inf", 0.0f},
      {"-inf", 0.0f},
      {"\n5", 0.0f},
      // Zero is +0 whatever the sign.
      {"-0", 0.0f},
      {"-0.000", 0.0f},
      {"-." + repeated(60, '0') + "1", 0.0f},
      // The float range: clamped at the top, denormals and then zero at the bottom.
      {"340282346638528859811704183484516925440", FLT_MAX},
      {"340282356779733661637539395458142568448", FLT_MAX},  // halfway to 2^128
      {"340282356779733661637539395458142568449", FLT_MAX},  // would round to infinity
      {"1" + repeated(9'999, '0'), FLT_MAX},
      {"-1" + repeated(9'999, '0'), -FLT_MAX},
      {"1" + repeated(100'000, '0') + ".5", FLT_MAX},
      {"0." + repeated(37, '0') + "11754943508222875", FLT_MIN},
      {"0." + repeated(44, '0') + "14", kDenormMin},
      {"-0." + repeated(44, '0') + "14", -kDenormMin},
      {"0." + repeated(45, '0') + "7006492321624085354618647916449580656401309709382578858785341",
       0.0f},  // exactly half the smallest denormal: ties to even
      {"0." + repeated(45, '0') + "71", kDenormMin},
      {"0." + repeated(50, '0') + "1", 0.0f},
      // Any bytes at all.
      {std::string("12\0"
                   "34",
                   5),
       12.0f},
      {std::string("\0"
                   "5",
                   2),
       0.0f},
      {std::string("-\0"
                   "5",
                   3),
       0.0f},
      {"\xB0"
       "5",
       0.0f},
      {"5\xF8", 5.0f},
      {"\xFF\xFF", 0.0f},
      {repeated(100'000, 'x'), 0.0f},
  };
  for (const auto& [text, expected] : cases) {
    const float actual = leadingNumber(text);
    EXPECT_EQ(actual, expected) << "text: " << shown(text);
    EXPECT_EQ(std::signbit(actual), std::signbit(expected))
        << "sign of zero, text: " << shown(text);
  }
}

struct WholeNumberCase {
  std::string text;
  bool expected;
};

TEST(IsWholeNumberTextTest, AcceptsOnlyTextThatIsOneNumber) {
  const std::vector<WholeNumberCase> cases = {
      {"12", true},
      {" -3.5 ", true},
      {"\t7\t", true},
      {"+4", true},
      {".5", true},
      {"5.", true},
      {"-0", true},
      {"1" + repeated(10'000, '0'), true},  // read completely, clamped to FLT_MAX
      {"", false},
      {"   ", false},
      {" \t ", false},
      {"abc", false},
      {"7x", false},
      {"7 x", false},
      {"1 2", false},
      {"1e5", false},
      {"-", false},
      {".", false},
      {"-.", false},
      {"--5", false},
      {"- 5", false},
      {"1.2.3", false},
      {"5\n", false},
      {std::string("12\0", 3), false},
      {std::string("\0"
                   "12",
                   3),
       false},
      {"12\xFF", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(isWholeNumberText(text), expected) << "text: " << shown(text);
  }
}

struct FormatNumberCase {
  float value;
  std::string expected;
};

TEST(FormatNumberTest, PrintsSignDigitsAndBlank) {
  const std::vector<FormatNumberCase> cases = {
      {7.0f, " 7 "},
      {1987.0f, " 1987 "},
      {-130.0f, "-130 "},
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {0.5f, " 0.5 "},
      {-0.5f, "-0.5 "},
      {29.95f, " 29.95 "},
      {29.7f, " 29.7 "},
      {-130.5f, "-130.5 "},
      {1.0f / 3.0f, " 0.3333333 "},
      {1234567.0f, " 1234567 "},
      {9999999.0f, " 9999999 "},
      {12345678.0f, " 1.234568E+07 "},
      {10000000.0f, " 1E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {0.0001f, " 0.0001 "},
      {0.00001f, " 1E-05 "},
      {1e-9f, " 1E-09 "},
      {FLT_MAX, " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38 "},
      {kDenormMin, " 1.401298E-45 "},
      {kNaN, " NaN "},
      {-kNaN, " NaN "},
      {kInf, " Inf "},
      {-kInf, "-Inf "},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(formatNumber(value), expected) << "value: " << value;
  }
}

struct FormatUsingCase {
  std::string picture;
  std::vector<float> values;
  std::string expected;
};

std::string formatUsingAll(std::string_view picture, const std::vector<float>& values) {
  // formatUsing takes an initializer list; the table holds up to three values.
  switch (values.size()) {
    case 0:
      return formatUsing(picture, {});
    case 1:
      return formatUsing(picture, {values[0]});
    case 2:
      return formatUsing(picture, {values[0], values[1]});
    default:
      return formatUsing(picture, {values[0], values[1], values[2]});
  }
}

TEST(FormatUsingTest, FillsFieldsInTurn) {
  const std::vector<FormatUsingCase> cases = {
      {"###.## W    ##.## N    ", {-80.0f, 25.5f}, "-80.00 W    25.50 N    "},
      {"Temp ###", {7.0f}, "Temp   7"},
      {"##.##", {29.95f}, "29.95"},
      {"####.#", {29.7f}, "  29.7"},
      // Round half away from zero, on the float's exact value.
      {"#", {0.5f}, "1"},
      {"#", {2.5f}, "3"},
      {"##", {-2.5f}, "-3"},
      {"#.##", {0.125f}, "0.13"},
      {"#.#", {0.15f}, "0.2"},     // 0.150000006
      {"#.#", {0.35f}, "0.3"},     // 0.349999994
      {"#.##", {1.005f}, "1.00"},  // 1.00499999
      {"###.##", {99.996f}, "100.00"},
      // A zero before the point only when there is room; no minus sign on a rounded zero.
      {"##.##", {0.5f}, " 0.50"},
      {".##", {0.5f}, ".50"},
      {"#.##", {-0.5f}, "-.50"},
      {"#.#", {-0.01f}, "0.0"},
      {"##", {-0.0f}, " 0"},
      {"#", {0.4f}, "0"},
      {"#." + repeated(30, '#'), {0.1f}, "0.100000001490116119384765625000"},
      // Too wide: "%" and the number in the field's decimals.
      {"##.#", {1234.56f}, "%1234.6"},
      {"##.##", {99.996f}, "%100.00"},
      {"#", {-1.0f}, "%-1"},
      {".#", {-0.5f}, "%-0.5"},
      {"# end", {12.0f}, "%12 end"},
      {"#", {FLT_MAX}, "%340282346638528859811704183484516925440"},
      {"##.##", {-FLT_MAX}, "%-340282346638528859811704183484516925440.00"},
      {"###", {kNaN}, "%NaN"},
      {"###", {kInf}, "%Inf"},
      {"###", {-kInf}, "%-Inf"},
      // What is a field, and what is text.
      {"##.", {5.0f}, " 5."},
      {"Total: ## .", {5.0f}, "Total:  5 ."},
      {"##.x", {5.0f}, " 5.x"},
      {". ##", {5.0f}, ".  5"},
      {"#.#.#", {1.0f, 2.0f}, "1.0%2.0"},
      {"#-#", {1.0f, 2.0f}, "1-2"},
      {"\xB0"
       "C ##",
       {5.0f},
       "\xB0"
       "C  5"},
      {"no fields", {}, "no fields"},
      {"no fields", {1.0f}, "no fields"},
      // Running out of values stops the output before the first field without one.
      {"A ## B ## C", {1.0f}, "A  1 B "},
      {"X=##", {}, "X="},
      {".## left", {}, ""},
      // Extra values are ignored; the picture is not reused.
      {"##", {1.0f, 2.0f, 3.0f}, " 1"},
  };
  for (const auto& [picture, values, expected] : cases) {
    std::string valueList;
    for (const float value : values) valueList += formatNumber(value);
    EXPECT_EQ(formatUsingAll(picture, values), expected)
        << "picture: " << shown(picture) << ", values:" << valueList;
  }
}

TEST(FormatUsingTest, PrintsTheExactValueOfTheSmallestFloat) {
  const std::string picture = "#." + repeated(160, '#');
  const std::string expected =
      "0." + repeated(44, '0') +
      "1401298464324817070923729583289916131280261941876515771757068283889791082685860601486638"
      "18836212158203125" +
      repeated(11, '0');
  EXPECT_EQ(formatUsing(picture, {kDenormMin}), expected);
}

}  // namespace
}  // namespace weather
