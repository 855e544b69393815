// Printer lines as they leave the suite: UTF-8 text, one line feed a line, like the screen's
// characters. The spooler (printer/spooler.h) takes them from there.
#pragma once

#include <string>
#include <string_view>

namespace weather {

// A printer line as the UTF-8 text that reaches paper or file.
std::string printerText(std::string_view cp437Line);

}  // namespace weather
