// One table of the settings: each variable's name, how its text is read, and the default that
// a missing or empty variable, or a text its reader refuses, leaves in place.
#include "shell/settings.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace weather {
namespace {

// Stores the value `text` stands for in `settings`; false when the text is no value of the
// setting.
using Reader = bool (*)(std::string_view text, Settings& settings);

struct Setting {
  const char* name;
  Reader read;
  std::string_view fallback;  // read the same way when the variable gives no value
};

bool readDisplayMode(std::string_view text, Settings& settings) {
  settings.displayMode = handedInDisplayMode(text);
  return true;
}

// A whole decimal number from 0 to 1000000; blanks before it and a sign are taken, as strtol
// takes them, anything after it is refused.
bool readPauseStep(std::string_view text, Settings& settings) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < 0 || value > 1'000'000) {
    return false;
  }
  settings.pauseStepMicroseconds = value;
  return true;
}

bool readPrinterFile(std::string_view text, Settings& settings) {
  settings.printerFile = std::string(text);
  return true;
}

bool readGraphics(std::string_view text, Settings& settings) {
  struct Choice {
    std::string_view name;
    GraphicsChoice choice;
  };
  static constexpr Choice kChoices[] = {
      {"auto", GraphicsChoice::automatic}, {"kitty", GraphicsChoice::kitty},
      {"sixel", GraphicsChoice::sixel},    {"braille", GraphicsChoice::braille},
      {"blocks", GraphicsChoice::blocks},
  };
  for (const Choice& choice : kChoices) {
    if (text == choice.name) {
      settings.graphics = choice.choice;
      return true;
    }
  }
  return false;
}

constexpr Setting kSettings[] = {
    {.name = "WEATHER_DISPLAY_MODE", .read = readDisplayMode, .fallback = ""},
    {.name = "WEATHER_PAUSE_STEP_US", .read = readPauseStep, .fallback = "1000"},
    {.name = "WEATHER_PRINTER", .read = readPrinterFile, .fallback = ""},
    {.name = "WEATHER_GRAPHICS", .read = readGraphics, .fallback = "auto"},
};

}  // namespace

Settings readSettings(const Environment& environment) {
  Settings settings;
  for (const Setting& setting : kSettings) {
    const char* text = environment(setting.name);
    if (text == nullptr || *text == '\0' || !setting.read(text, settings)) {
      setting.read(setting.fallback, settings);
    }
  }
  return settings;
}

Settings readSettings() {
  return readSettings([](const char* name) { return std::getenv(name); });
}

}  // namespace weather
