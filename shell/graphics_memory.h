// The memory of the 640 x 200 two-colour graphics screen: 16384 bytes, even pixel rows in the
// first 8192 bytes and odd rows in the second, 80 bytes a row, bit 7 the leftmost pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace weather {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenMemorySize = 16384;
using ScreenMemory = std::array<std::uint8_t, kScreenMemorySize>;

// The byte that holds pixel (x, y); x 0-639, y 0-199.
constexpr std::size_t byteOffset(int x, int y) {
  return static_cast<std::size_t>(8192 * (y % 2) + 80 * (y / 2) + x / 8);
}
constexpr std::uint8_t bitMask(int x) {
  return static_cast<std::uint8_t>(0x80u >> (x % 8));
}

constexpr bool onScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

inline bool pixelAt(const ScreenMemory& memory, int x, int y) {
  return onScreen(x, y) && (memory[byteOffset(x, y)] & bitMask(x)) != 0;
}

// Pixels outside the screen are left alone: every writer clips here.
inline void setPixel(ScreenMemory& memory, int x, int y, bool lit) {
  if (!onScreen(x, y)) return;
  if (lit) {
    memory[byteOffset(x, y)] |= bitMask(x);
  } else {
    memory[byteOffset(x, y)] &= static_cast<std::uint8_t>(~bitMask(x));
  }
}

}  // namespace weather
