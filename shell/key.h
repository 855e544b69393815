// Keys as the console gives them: an ordinary key is one code-page-437 character, a special
// key the PC's two characters. Where they come from (a terminal, a test's script) is the
// device's business.
#pragma once

#include <cstdint>
#include <string>

namespace weather {

// An ordinary key is one code-page-437 character (Enter 13, Backspace 8, Escape 27, Tab 9);
// a special key is two characters: 0 and the PC scan code.
using Key = std::string;

namespace scan {
inline constexpr std::uint8_t f1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t pageUp = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t pageDown = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
}  // namespace scan

inline Key specialKey(std::uint8_t scanCode) {
  return Key{'\0', static_cast<char>(scanCode)};
}
inline bool isSpecialKey(const Key& key) {
  return key.size() == 2 && key[0] == '\0';
}

inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;
inline constexpr char kEscape = 27;
inline constexpr char kTab = 9;

}  // namespace weather
