// The platform's settings: the few WEATHER_* environment variables the suite reads, all
// optional. They are read once, at the start, from one table, and handed on from there.
#pragma once

#include <functional>
#include <string>

#include "shell/display_mode.h"

namespace weather {

// How the graphics screen is drawn; auto: the best way the terminal has.
enum class GraphicsChoice { automatic, kitty, sixel, braille, blocks };

// Every setting's value; a missing, empty or refused variable gives its default, which the
// table in settings.cpp holds (readSettings always fills every field from it).
struct Settings {
  DisplayMode displayMode = DisplayMode::askAgain;      // WEATHER_DISPLAY_MODE
  long pauseStepMicroseconds = 0;                       // WEATHER_PAUSE_STEP_US
  std::string printerFile;                              // WEATHER_PRINTER; empty: the spooler
  GraphicsChoice graphics = GraphicsChoice::automatic;  // WEATHER_GRAPHICS
};

// Gives a variable's text, or null when it is not set.
using Environment = std::function<const char*(const char* name)>;

// Reads every setting from `environment`.
Settings readSettings(const Environment& environment);
// Reads every setting from the process's environment.
Settings readSettings();

}  // namespace weather
