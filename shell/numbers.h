// Numbers as the console reads and shows them: single-precision reals throughout.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace weather {

// The value of the number the text begins with, else 0; the rest of the text is ignored.
//
// A number is: blanks (spaces, tabs), an optional "+" or "-", then digits with an optional "."
// and more digits, or "." and digits: "7", "-130.5", "+4", ".5", "5." are numbers; "-", ".",
// "-.", "--5", "- 5" are not (value 0). Exponents, hexadecimal, "inf" and "nan" are not read:
// "1e999" is 1, "0x10" is 0, "nan" is 0.
//
// The value is the float nearest to the decimal text (ties to even), however many digits it
// has. Beyond the float range it is clamped to +-FLT_MAX, never infinity; small values round
// to the nearest float, denormals included, and what is below half the smallest denormal is 0.
// Zero is always +0, "-0" included. Any text gives a value: NULs, bytes of 128 and above and
// very long texts included.
float leadingNumber(std::string_view text);

// True when the whole text, outer blanks (spaces, tabs) aside, is a number leadingNumber reads
// completely: " -3.5 ", "+4", ".5", "5." are; "", "  ", "7x", "1e5", "-", "." are not. Line
// entry of numbers asks again when it is not.
bool isWholeNumberText(std::string_view text);

// The text the console prints for a number: "-" or a blank, the digits, one blank.
//
// At most 7 significant digits, with no trailing zeros and no trailing point; a zero before
// the point is kept (" 0.5 "). The exponent form "1.234568E+07" (at least two exponent digits)
// is used when the decimal exponent is 7 or more or below -4. Zero, -0 included, is " 0 ".
// NaN and infinities give " NaN ", " Inf ", "-Inf ".
std::string formatNumber(float value);

// Fills the fields of `picture` with `values` in turn; other characters are copied.
//
// A field is a run of "#" with an optional "." and more "#" after it, or "." and a run of "#";
// a "." with no "#" after it is text. A value is rounded to the field's decimals, half away
// from zero on the float's exact value (2.5 -> 3, 0.125 -> 0.13), and right-aligned, a minus
// sign taking a place; a result that rounds to zero has no minus sign. A zero whole part is
// shown before the point when the field has room for it (" 0.50" in "##.##", ".50" in ".##").
// A value too wide for its field prints as "%" and the rounded number, unpadded ("%1234.6");
// NaN and infinities print as "%NaN", "%Inf", "%-Inf".
//
// The output stops just before the first field left without a value; values beyond the
// fields are ignored.
std::string formatUsing(std::string_view picture, std::initializer_list<float> values);

}  // namespace weather
