// The suite's settings: the few WEATHER_* environment variables it reads, all optional, and the
// few facts of the system around it that its parts need (where lp is looked up, the user's
// folders). They are read once, by the executable, from one table, and handed down from there as
// plain values: nothing below app/ reads the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/display_mode.h"
#include "terminal/terminal_environment.h"

namespace weather {

// Every setting's value. A setting of the suite's own gets its default when its variable is
// missing, empty or refused (the table in settings.cpp holds the defaults, and readSettings always
// fills every such field from it). A fact of the system is taken as it is, empty too, and is left
// unset when its variable is missing.
struct Settings {
  // The suite's own settings.
  DisplayMode displayMode = DisplayMode::askAgain;  // WEATHER_DISPLAY_MODE
  long pauseStepMicroseconds = 0;                   // WEATHER_PAUSE_STEP_US
  std::string printerFile;                          // WEATHER_PRINTER; empty: the spooler
  // WEATHER_IDLE_MINUTES: how long a browser session waits for a key before it ends; set by the
  // browser server for its sessions (--idle-minutes), never read in a terminal.
  long idleMinutes = 30;

  // Facts of the system.
  std::optional<std::string> searchPath;  // PATH: where lp is looked up
  std::optional<std::string> home;        // HOME: the fallback print file, the print journal
  std::optional<std::string> stateHome;   // XDG_STATE_HOME: the print journal
  // What the environment says of the terminal: TERM, the locale (LC_ALL, LC_CTYPE, LANG),
  // WEATHER_GRAPHICS, and what stands between (TMUX, STY, WT_SESSION, SSH_CONNECTION, SSH_TTY).
  TerminalEnvironment terminal;
};

// Gives a variable's text, or null when it is not set.
using Environment = std::function<const char*(const char* name)>;

// Reads every setting from `environment`.
Settings readSettings(const Environment& environment);
// Reads every setting from the process's environment.
Settings readSettings();

}  // namespace weather
