// The UTF-8 rules on the bytes where decoders go wrong: every lead's announced length, overlong
// forms, surrogates, the end of Unicode, and sequences cut short.
#include "shell/utf8.h"

#include <string_view>

#include <gtest/gtest.h>

namespace weather {
namespace {

TEST(Utf8, LeadBytesAnnounceTheirLengthByBitPatternAlone) {
  const std::pair<unsigned char, int> cases[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xC1, 2}, {0xC2, 2}, {0xDF, 2},
      {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 4}, {0xF7, 4}, {0xF8, 0}, {0xFF, 0},
  };
  for (const auto& [lead, length] : cases) {
    EXPECT_EQ(utf8Length(lead), length) << std::hex << int{lead};
  }
}

TEST(Utf8, FirstCharacterIsWellFormedOrOneByteLong) {
  struct Case {
    std::string_view bytes;
    std::size_t length;
    char32_t code;  // 0 where not well formed
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9x", 2, U'\u00E9'},
      {"\xC2\x80", 2, 0x80},  // the smallest two-byte character
      {"\xE2\x95\x90", 3, U'\u2550'},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},  // the last character
      {"\xC0\x80", 1, 0},                 // overlong NUL
      {"\xC1\xBF", 1, 0},                 // overlong
      {"\xE0\x9F\xBF", 1, 0},             // overlong three bytes
      {"\xF0\x8F\xBF\xBF", 1, 0},         // overlong four bytes
      {"\xED\xA0\x80", 1, 0},             // a surrogate
      {"\xF4\x90\x80\x80", 1, 0},         // past U+10FFFF
      {"\xF5\x80\x80\x80", 1, 0},         // a lead past the end of Unicode
      {"\xF8\x88\x80\x80\x80", 1, 0},     // five bytes: no UTF-8
      {"\x80", 1, 0},                     // a stray continuation
      {"\xC3", 1, 0},                     // cut short by the end
      {"\xE2\x95", 1, 0},                 // cut short by the end
      {"\xE2\x41\x90", 1, 0},             // cut short by another character
  };
  for (const Case& c : cases) {
    const Utf8Character read = firstUtf8Character(c.bytes);
    EXPECT_EQ(read.length, c.length) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(read.wellFormed, c.code != 0 || c.bytes == std::string_view("\0", 1))
        << ::testing::PrintToString(c.bytes);
    if (read.wellFormed) {
      EXPECT_EQ(read.code, c.code) << ::testing::PrintToString(c.bytes);
    }
  }
}

}  // namespace
}  // namespace weather
