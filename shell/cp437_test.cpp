#include "shell/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace weather {
namespace {

std::string hex(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

TEST(Cp437, EveryByteComesBackFromItsTwin) {
  for (int c = 1; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), byte) << "byte " << c;
  }
  // Byte 0 shows as a space, and a space is byte 32.
  EXPECT_EQ(cp437ToUnicode(0), U' ');
  EXPECT_EQ(unicodeToCp437(U' '), 32);
}

TEST(Cp437, NoByteShowsAsAControlCharacter) {
  for (int c = 0; c < 256; ++c) {
    const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F)) << "byte " << c << " -> " << hex(cp);
  }
}

TEST(Cp437, NamedTwins) {
  struct Twin {
    std::uint8_t byte;
    char32_t cp;
  };
  const Twin twins[] = {
      {'A', U'A'},      {'~', U'~'},      {1, U'\u263A'},   {3, U'\u2665'},   {7, U'\u2022'},
      {13, U'\u266A'},  {20, U'\u00B6'},  {27, U'\u2190'},  {31, U'\u25BC'},  {127, U'\u2302'},
      {128, U'\u00C7'}, {130, U'\u00E9'}, {155, U'\u00A2'}, {158, U'\u20A7'}, {176, U'\u2591'},
      {179, U'\u2502'}, {186, U'\u2551'}, {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'},
      {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {230, U'\u00B5'}, {248, U'\u00B0'},
      {249, U'\u2219'}, {250, U'\u00B7'}, {252, U'\u207F'}, {253, U'\u00B2'}, {254, U'\u25A0'},
      {255, U'\u00A0'},
  };
  for (const Twin& twin : twins) {
    EXPECT_EQ(cp437ToUnicode(twin.byte), twin.cp) << "byte " << int{twin.byte};
    EXPECT_EQ(unicodeToCp437(twin.cp), twin.byte) << hex(twin.cp);
  }
}

TEST(Cp437, LookAlikesGiveThePcGlyph) {
  EXPECT_EQ(unicodeToCp437(U'\u03B2'), 225);  // beta
  EXPECT_EQ(unicodeToCp437(U'\u03BC'), 230);  // micro
  EXPECT_EQ(unicodeToCp437(U'\u2126'), 234);  // ohm
}

TEST(Cp437, CharactersWithoutTwinGiveQuestionMark) {
  const char32_t missing[] = {
      U'\u4E2D', U'\U0001F600', U'\u20AC', U'\uFFFD', 0xD800, 0x110000, 0xFFFFFFFF,
  };
  for (char32_t cp : missing) EXPECT_EQ(unicodeToCp437(cp), '?') << hex(cp);
}

TEST(Cp437, ControlCodePointsNeverBecomeBytes) {
  // Escape, Bell and CSI must not come back as bytes 27, 7 or 155, nor any other control.
  for (char32_t cp = 0; cp < 0x20; ++cp) EXPECT_EQ(unicodeToCp437(cp), '?') << hex(cp);
  for (char32_t cp = 0x7F; cp < 0xA0; ++cp) EXPECT_EQ(unicodeToCp437(cp), '?') << hex(cp);
}

TEST(Utf8, Encodings) {
  struct Encoding {
    char32_t cp;
    std::string bytes;
  };
  const Encoding encodings[] = {
      {U'A', "A"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {U'\u00E9', "\xc3\xa9"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {U'\u2550', "\xe2\x95\x90"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {U'\U0001F600', "\xf0\x9f\x98\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      // Not characters: written as U+FFFD so the terminal never sees invalid UTF-8.
      {0xD800, "\xef\xbf\xbd"},
      {0xDFFF, "\xef\xbf\xbd"},
      {0x110000, "\xef\xbf\xbd"},
  };
  for (const Encoding& encoding : encodings) {
    std::string out = "x";
    appendUtf8(out, encoding.cp);
    EXPECT_EQ(out, "x" + encoding.bytes) << hex(encoding.cp);
  }
}

}  // namespace
}  // namespace weather
