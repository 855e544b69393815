// The code page's box-drawing characters map onto the VT100 line-drawing letters (double lines
// onto single ones: the set has no double lines), its shades onto the checkerboard, and a few
// signs (degree, plus-minus, bullet) onto their own letters.
#include "terminal/text_encoder.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "shell/cp437.h"

namespace weather {

namespace {

struct LineLetter {
  char32_t ch;
  char letter;
};

// Unicode characters the line-drawing set can show, with their VT100 letters.
constexpr LineLetter kLineLetters[] = {
    {U'─', 'q'}, {U'│', 'x'}, {U'┌', 'l'}, {U'┐', 'k'}, {U'└', 'm'}, {U'┘', 'j'}, {U'├', 't'},
    {U'┤', 'u'}, {U'┬', 'w'}, {U'┴', 'v'}, {U'┼', 'n'}, {U'═', 'q'}, {U'║', 'x'}, {U'╔', 'l'},
    {U'╗', 'k'}, {U'╚', 'm'}, {U'╝', 'j'}, {U'╠', 't'}, {U'╣', 'u'}, {U'╦', 'w'}, {U'╩', 'v'},
    {U'╬', 'n'}, {U'╒', 'l'}, {U'╓', 'l'}, {U'╕', 'k'}, {U'╖', 'k'}, {U'╘', 'm'}, {U'╙', 'm'},
    {U'╛', 'j'}, {U'╜', 'j'}, {U'╞', 't'}, {U'╟', 't'}, {U'╡', 'u'}, {U'╢', 'u'}, {U'╤', 'w'},
    {U'╥', 'w'}, {U'╧', 'v'}, {U'╨', 'v'}, {U'╪', 'n'}, {U'╫', 'n'}, {U'░', 'a'}, {U'▒', 'a'},
    {U'▓', 'a'}, {U'█', '0'}, {U'°', 'f'}, {U'±', 'g'}, {U'·', '~'}, {U'∙', '~'}, {U'≤', 'y'},
    {U'≥', 'z'}, {U'π', '{'}, {U'£', '}'},
};

// ASCII stand-ins where neither the character set nor the line-drawing set has a character.
char standIn(char32_t ch) {
  for (const LineLetter& line : kLineLetters) {
    if (line.ch != ch) continue;
    switch (line.letter) {
      case 'q':
        return '-';
      case 'x':
        return '|';
      case 'a':
      case '0':
        return '#';
      case 'f':
        return 'o';
      case '~':
        return '.';
      default:
        return '+';
    }
  }
  // Half blocks as the ASCII characters that stand at the top and at the bottom of a cell.
  if (ch == U'▀') return '"';
  if (ch == U'▄') return '_';
  if (ch == U'▌' || ch == U'▐') return '#';
  if (ch >= 0x2800 && ch <= 0x28FF) return ch == 0x2800 ? ' ' : '.';  // braille
  if (ch == 0xA0) return ' ';
  return '?';
}

}  // namespace

std::optional<Charset> charsetOfLocale(std::string_view name) {
  const std::string text(name.empty() ? "C" : name);
  locale_t locale = ::newlocale(LC_CTYPE_MASK, text.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  Charset charset = Charset::ascii;
  if (const char* codeset = ::nl_langinfo_l(CODESET, locale); codeset != nullptr) {
    if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0) {
      charset = Charset::utf8;
    } else if (std::strcmp(codeset, "ISO-8859-1") == 0 ||
               std::strcmp(codeset, "ISO-8859-15") == 0) {
      charset = Charset::latin1;
    }
  }
  ::freelocale(locale);
  return charset;
}

LineDrawing lineDrawingFrom(const std::string& acsc, const std::string& enter,
                            const std::string& leave) {
  LineDrawing lines{.enter = enter, .leave = leave, .has = {}};
  // acsc lists pairs: the VT100 letter, then what the terminal sends for it.
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(acsc[i]);
    if (letter < 128 && acsc[i + 1] == acsc[i]) lines.has[letter] = true;
  }
  return lines;
}

void TextEncoder::append(std::string& out, char32_t ch) {
  if (charset_ == Charset::utf8) {
    appendUtf8(out, ch);
    return;
  }
  const bool plain = (ch >= 0x20 && ch < 0x7F) ||
                     (charset_ == Charset::latin1 && ch >= 0xA0 && ch <= 0xFF && ch != 0xA0);
  if (plain || ch == 0xA0) {
    leaveLineDrawing(out);
    out += ch == 0xA0 ? ' ' : static_cast<char>(ch);
    return;
  }
  if (lines_.usable()) {
    for (const LineLetter& line : kLineLetters) {
      if (line.ch != ch || !lines_.has[static_cast<unsigned char>(line.letter)]) continue;
      if (!inLines_) out += lines_.enter;
      inLines_ = true;
      out += line.letter;
      return;
    }
  }
  leaveLineDrawing(out);
  out += standIn(ch);
}

void TextEncoder::leaveLineDrawing(std::string& out) {
  if (!inLines_) return;
  out += lines_.leave;
  inLines_ = false;
}

std::string TextEncoder::leaveBytes() const {
  return charset_ == Charset::utf8 ? std::string() : lines_.leave;
}

}  // namespace weather
