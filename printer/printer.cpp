// Printer lines as text: every code-page-437 byte becomes its Unicode twin, as on the screen, so
// the frame characters and the degree sign reach paper as they were drawn.
#include "printer/printer.h"

#include <cstdint>

#include "shell/cp437.h"

namespace weather {

std::string printerText(std::string_view cp437Line) {
  std::string text;
  for (char ch : cp437Line) appendUtf8(text, cp437ToUnicode(static_cast<std::uint8_t>(ch)));
  text += '\n';
  return text;
}

}  // namespace weather
