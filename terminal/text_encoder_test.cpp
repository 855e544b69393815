// Characters for terminals whose locale is not UTF-8: each character set gets only bytes it
// reads as meant, box drawing goes through the line-drawing set where the terminal has one, and
// everything else becomes its nearest stand-in.
#include "terminal/text_encoder.h"

#include <gtest/gtest.h>

namespace weather {
namespace {

// xterm's entry: every VT100 letter drawn as itself, switched with ESC ( 0 and ESC ( B.
LineDrawing xtermLines() {
  return lineDrawingFrom("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
                         "\x1b(B");
}

std::string encoded(Charset charset, const LineDrawing& lines, std::u32string_view text) {
  TextEncoder encoder(charset, lines);
  std::string out;
  for (char32_t ch : text) encoder.append(out, ch);
  encoder.leaveLineDrawing(out);
  return out;
}

TEST(TextEncoder, SendsOnlyBytesTheLocaleReadsAsMeant) {
  struct Case {
    const char* name;
    Charset charset;
    bool lines;
    std::u32string_view text;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"UTF-8 as it is", Charset::utf8, true, U"╔═╗ é°", "\u2554\u2550\u2557 \u00e9\u00b0"},
      {"frames as lines", Charset::ascii, true, U"╔══╗", "\x1b(0lqqk\x1b(B"},
      {"text between lines", Charset::ascii, true, U"║ A ║", "\x1b(0x\x1b(B A \x1b(0x\x1b(B"},
      {"frames without a line set", Charset::ascii, false, U"╔═╗║", "+-+|"},
      {"Latin-1 letters and signs", Charset::latin1, true, U"é ° ±£", "\xe9 \xb0 \xb1\xa3"},
      {"ASCII degree from the line set", Charset::ascii, true, U"-20°", "-20\x1b(0f\x1b(B"},
      {"what no set has", Charset::ascii, false, U"é°█ ⠿", "?o# ."},
      {"blocks xterm cannot draw", Charset::latin1, true, U"█▀▄", "#\"_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = encoded(c.charset, c.lines ? xtermLines() : LineDrawing{}, c.text);
    EXPECT_EQ(out, c.bytes);
    if (c.charset == Charset::ascii) {
      for (char byte : out) EXPECT_LT(static_cast<unsigned char>(byte), 0x80u);
    }
  }
}

TEST(TextEncoder, OnlyTheLettersTheTerminalListsAreUsed) {
  // An entry without the degree sign's letter: the stand-in is sent instead.
  const LineDrawing lines = lineDrawingFrom("qqxx", "\x0e", "\x0f");
  EXPECT_EQ(encoded(Charset::ascii, lines, U"─°│"), "\x0eq\x0fo\x0ex\x0f");
}

// The locale is named, not read from the environment: each name gives its own character set.
TEST(TextEncoder, CharsetOfTheLocaleNamed) {
  EXPECT_EQ(charsetOfLocale("C.UTF-8"), Charset::utf8);
  EXPECT_EQ(charsetOfLocale("C"), Charset::ascii);
  EXPECT_EQ(charsetOfLocale(""), Charset::ascii);  // none set: the C locale
  EXPECT_EQ(charsetOfLocale("xx_NOWHERE.UTF-8"), std::nullopt);
}

}  // namespace
}  // namespace weather
