// Printer lines as text files. The print spooler joins this later; until then a file receives
// what the programs print.
#include "shell/printer.h"

#include <cstdio>

#include "shell/cp437.h"

namespace weather {

std::string printerText(std::string_view cp437Line) {
  std::string text;
  for (char ch : cp437Line) appendUtf8(text, cp437ToUnicode(static_cast<std::uint8_t>(ch)));
  text += '\n';
  return text;
}

void FilePrinter::line(std::string_view cp437Line) {
  const std::string text = printerText(cp437Line);
  std::FILE* file = std::fopen(path_.c_str(), "ae");
  if (file == nullptr) {
    failed_ = true;
    return;
  }
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) failed_ = true;
  if (std::fclose(file) != 0) failed_ = true;
}

}  // namespace weather
