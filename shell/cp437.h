// The PC character set, code page 437, and its Unicode twins. The screen holds code-page-437
// bytes; the terminal speaks UTF-8; these functions are the bridge both ways.
#pragma once

#include <cstdint>
#include <string>

namespace weather {

// The character the PC shows for byte `c`. Every byte is something visible: 1-31 and 127 are
// the PC's graphic symbols (smiley, card suits, arrows, ...), never control characters, so a
// screen cell can go to the terminal without reaching it as a command. Byte 0 shows as a space
// (U+0020) and byte 255 as a no-break space (U+00A0).
char32_t cp437ToUnicode(std::uint8_t c);

// The code-page-437 byte showing `cp`, or '?' when the PC has no such character. Printable ASCII
// maps to itself. Control code points (U+0000-U+001F, U+007F-U+009F) give '?': a control that
// reaches here is never turned into a byte that could act as one. A few look-alikes with no twin
// of their own (Greek beta, micro, ohm, element-of, phi symbol) give the PC character drawn for
// them. Byte 0 is never returned, since its twin, the space, is byte 32.
std::uint8_t unicodeToCp437(char32_t cp);

// Appends the UTF-8 encoding of `cp`; a surrogate or a value past U+10FFFF is written as
// U+FFFD, so the output is always valid UTF-8.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace weather
