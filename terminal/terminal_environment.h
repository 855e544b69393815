// What the environment says of the terminal (its type, the locale, the settings, what stands
// between), as plain values the executable fills in and hands down.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/cell_look.h"

namespace weather {

// The views by the names WEATHER_GRAPHICS gives them; none for any other name ("auto" among them).
std::optional<GraphicsView> graphicsViewNamed(std::string_view name);
std::string_view graphicsViewName(GraphicsView view);

// What the environment says of the terminal, read by the executable in its table of settings
// and handed down as it is: nothing in terminal/ reads the environment.
struct TerminalEnvironment {
  std::string term{};  // TERM
  // The locale of character types as the C library picks it: LC_ALL, else LC_CTYPE, else LANG,
  // the first that is set and not empty; empty when none is ("C").
  std::string locale{};
  std::optional<GraphicsView> graphics{};  // WEATHER_GRAPHICS; none: as the replies say
  bool windowsTerminal = false;            // WT_SESSION is set
  bool multiplexer = false;                // TMUX or STY is set: tmux or screen stands in between
  bool remote = false;                     // SSH_CONNECTION or SSH_TTY is set
};

}  // namespace weather
