// Code page 437 both ways. The forward table is indexed by byte; the reverse direction runs on
// every typed character, so it is a table sorted by code point at compile time and searched
// by halving, with printable ASCII answered before any search.
#include "shell/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace weather {

namespace {

constexpr std::array<char32_t, 256> kToUnicode = [] {
  std::array<char32_t, 256> table{};
  for (std::size_t c = 0; c < 128; ++c) table[c] = static_cast<char32_t>(c);
  // Byte 0 is an empty cell on the PC screen.
  table[0] = U' ';
  constexpr char32_t graphics[31] = {
      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022', U'\u25D8',
      U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C', U'\u25BA',
      U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191',
      U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
  };
  for (std::size_t c = 1; c < 32; ++c) table[c] = graphics[c - 1];
  table[127] = U'\u2302';
  constexpr char32_t upper[128] = {
      // 128-159: accented letters and currency.
      U'\u00C7',
      U'\u00FC',
      U'\u00E9',
      U'\u00E2',
      U'\u00E4',
      U'\u00E0',
      U'\u00E5',
      U'\u00E7',
      U'\u00EA',
      U'\u00EB',
      U'\u00E8',
      U'\u00EF',
      U'\u00EE',
      U'\u00EC',
      U'\u00C4',
      U'\u00C5',
      U'\u00C9',
      U'\u00E6',
      U'\u00C6',
      U'\u00F4',
      U'\u00F6',
      U'\u00F2',
      U'\u00FB',
      U'\u00F9',
      U'\u00FF',
      U'\u00D6',
      U'\u00DC',
      U'\u00A2',
      U'\u00A3',
      U'\u00A5',
      U'\u20A7',
      U'\u0192',
      // 160-175: more letters and punctuation.
      U'\u00E1',
      U'\u00ED',
      U'\u00F3',
      U'\u00FA',
      U'\u00F1',
      U'\u00D1',
      U'\u00AA',
      U'\u00BA',
      U'\u00BF',
      U'\u2310',
      U'\u00AC',
      U'\u00BD',
      U'\u00BC',
      U'\u00A1',
      U'\u00AB',
      U'\u00BB',
      // 176-223: shades, box drawing and blocks.
      U'\u2591',
      U'\u2592',
      U'\u2593',
      U'\u2502',
      U'\u2524',
      U'\u2561',
      U'\u2562',
      U'\u2556',
      U'\u2555',
      U'\u2563',
      U'\u2551',
      U'\u2557',
      U'\u255D',
      U'\u255C',
      U'\u255B',
      U'\u2510',
      U'\u2514',
      U'\u2534',
      U'\u252C',
      U'\u251C',
      U'\u2500',
      U'\u253C',
      U'\u255E',
      U'\u255F',
      U'\u255A',
      U'\u2554',
      U'\u2569',
      U'\u2566',
      U'\u2560',
      U'\u2550',
      U'\u256C',
      U'\u2567',
      U'\u2568',
      U'\u2564',
      U'\u2565',
      U'\u2559',
      U'\u2558',
      U'\u2552',
      U'\u2553',
      U'\u256B',
      U'\u256A',
      U'\u2518',
      U'\u250C',
      U'\u2588',
      U'\u2584',
      U'\u258C',
      U'\u2590',
      U'\u2580',
      // 224-255: Greek letters and mathematics.
      U'\u03B1',
      U'\u00DF',
      U'\u0393',
      U'\u03C0',
      U'\u03A3',
      U'\u03C3',
      U'\u00B5',
      U'\u03C4',
      U'\u03A6',
      U'\u0398',
      U'\u03A9',
      U'\u03B4',
      U'\u221E',
      U'\u03C6',
      U'\u03B5',
      U'\u2229',
      U'\u2261',
      U'\u00B1',
      U'\u2265',
      U'\u2264',
      U'\u2320',
      U'\u2321',
      U'\u00F7',
      U'\u2248',
      U'\u00B0',
      U'\u2219',
      U'\u00B7',
      U'\u221A',
      U'\u207F',
      U'\u00B2',
      U'\u25A0',
      U'\u00A0',
  };
  for (std::size_t c = 128; c < 256; ++c) table[c] = upper[c - 128];
  return table;
}();

// Characters with no twin of their own that the PC draws with one of its glyphs: 225 serves
// as beta, 230 as micro, 234 as ohm, 237 and 238 as the phi symbol and element-of.
constexpr std::pair<char32_t, std::uint8_t> kLookAlikes[] = {
    {U'\u03B2', 225}, {U'\u03BC', 230}, {U'\u2126', 234}, {U'\u03D5', 237}, {U'\u2208', 238},
};

using ReverseEntry = std::pair<char32_t, std::uint8_t>;

// Every byte but 0 and printable ASCII (0 would shadow the space; ASCII never gets here).
constexpr std::size_t kReverseSize = 31 + 129 + std::size(kLookAlikes);

constexpr std::array<ReverseEntry, kReverseSize> kFromUnicode = [] {
  std::array<ReverseEntry, kReverseSize> table{};
  std::size_t n = 0;
  for (std::size_t c = 1; c < 256; ++c) {
    if (c >= 32 && c < 127) continue;
    table[n++] = {kToUnicode[c], static_cast<std::uint8_t>(c)};
  }
  for (const auto& entry : kLookAlikes) table[n++] = entry;
  std::sort(table.begin(), table.end());
  return table;
}();

constexpr bool twinsAreUnique() {
  for (std::size_t i = 1; i < kFromUnicode.size(); ++i) {
    if (kFromUnicode[i].first == kFromUnicode[i - 1].first) return false;
  }
  return true;
}
static_assert(twinsAreUnique(), "two bytes claim the same character");

}  // namespace

char32_t cp437ToUnicode(std::uint8_t c) {
  return kToUnicode[c];
}

std::uint8_t unicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  // Below U+00A0 only controls remain, and none of them has a twin.
  if (cp < 0xA0) return '?';
  auto it =
      std::lower_bound(kFromUnicode.begin(), kFromUnicode.end(), cp,
                       [](const ReverseEntry& entry, char32_t key) { return entry.first < key; });
  if (it == kFromUnicode.end() || it->first != cp) return '?';
  return it->second;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace weather
