// Reading UTF-8: the one set of rules for every text that comes in as UTF-8 (typed keys, the
// words of lp and of the system in the printer's notices). A sequence is well formed when its
// lead announces its length, every byte after the lead is a continuation byte, and the
// character is neither overlong, nor a surrogate, nor past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace weather {

// The length of the sequence `lead` starts, from its bit pattern alone: 1 for ASCII, 2-4 for a
// lead byte (C0, C1 and F5-F7 too, though they can only start an overlong or out-of-range
// character), 0 for a byte that starts none (a continuation byte, F8-FF).
constexpr int utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 0;
}

// The bits of the character a lead byte of a `length`-byte sequence holds.
constexpr char32_t utf8LeadBits(unsigned char lead, int length) {
  return length == 1 ? lead : lead & (0x7Fu >> length);
}

constexpr bool isUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0u) == 0x80u;
}

// Adds a continuation byte's bits to a character read so far.
constexpr char32_t utf8Continue(char32_t code, unsigned char continuation) {
  return (code << 6) | (continuation & 0x3Fu);
}

// Whether `code`, read from a sequence of `length` bytes, is a character UTF-8 may hold there.
constexpr bool isUtf8Character(char32_t code, int length) {
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return length >= 1 && length <= 4 && code >= kSmallest[length] && code <= 0x10FFFF &&
         (code < 0xD800 || code > 0xDFFF);
}

// The first character of a text.
struct Utf8Character {
  std::size_t length;  // the bytes it takes; 1 for a byte that starts no well-formed sequence
  char32_t code;       // the character; meaningful only when wellFormed
  bool wellFormed;
};

constexpr Utf8Character firstUtf8Character(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const int length = utf8Length(lead);
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) return {1, 0, false};
  char32_t code = utf8LeadBits(lead, length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if (!isUtf8Continuation(next)) return {1, 0, false};
    code = utf8Continue(code, next);
  }
  if (!isUtf8Character(code, length)) return {1, 0, false};
  return {static_cast<std::size_t>(length), code, true};
}

}  // namespace weather
