// How characters reach a terminal whose locale is not UTF-8: box-drawing characters through the
// terminal's line-drawing set (terminfo acsc, smacs, rmacs), other characters as themselves in
// ISO 8859-1 where that is the locale's set, else as the nearest ASCII stand-in. No byte the
// terminal would misread is ever sent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace weather {

enum class Charset : std::uint8_t { utf8, latin1, ascii };

// The character set of the locale of that name (empty: "C"), read without changing the program's
// own; none when the locale cannot be loaded. The one place the locale is read.
std::optional<Charset> charsetOfLocale(std::string_view locale);

// The terminal's line-drawing set, from terminfo: which of its VT100 letters it draws, and the
// sequences that switch it on and off. Empty when the terminal has none.
struct LineDrawing {
  std::string enter;            // smacs
  std::string leave;            // rmacs
  std::array<bool, 128> has{};  // acsc: the letters it lists
  bool usable() const { return !enter.empty() && !leave.empty(); }
  friend bool operator==(const LineDrawing&, const LineDrawing&) = default;
};

// The line-drawing set from terminfo's acsc, smacs and rmacs strings.
LineDrawing lineDrawingFrom(const std::string& acsc, const std::string& enter,
                            const std::string& leave);

class TextEncoder {
 public:
  TextEncoder() = default;
  TextEncoder(Charset charset, LineDrawing lines) : charset_(charset), lines_(std::move(lines)) {}

  // Appends `ch`, switching the line-drawing set on or off as needed.
  void append(std::string& out, char32_t ch);
  // Appends what switches the line-drawing set off, if it is on.
  void leaveLineDrawing(std::string& out);
  // The terminal's state is unknown (a reset, a repaint): the set is taken to be off.
  void forget() { inLines_ = false; }
  // What switches the line-drawing set off on the way out; empty when it is never used.
  std::string leaveBytes() const;

 private:
  Charset charset_ = Charset::utf8;
  LineDrawing lines_;
  bool inLines_ = false;
};

}  // namespace weather
