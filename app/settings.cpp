// One table of the settings: each variable's name, how its text is read, and the default that
// a missing or empty variable, or a text its reader refuses, leaves in place. This is the one
// place the suite reads its environment.
#include "app/settings.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace weather {
namespace {

// Stores the value `text` stands for in `settings`; false when the text is no value of the
// setting.
using Reader = bool (*)(std::string_view text, Settings& settings);

struct Setting {
  const char* name;
  Reader read;
  // Read the same way when the variable gives no value. None for a fact of the system: its text
  // is taken as it is, and a missing variable leaves the field unset.
  std::optional<std::string_view> fallback;
};

// A fact of the system, kept as its text.
template <std::optional<std::string> Settings::*field>
bool keepText(std::string_view text, Settings& settings) {
  settings.*field = std::string(text);
  return true;
}

bool readDisplayMode(std::string_view text, Settings& settings) {
  settings.displayMode = handedInDisplayMode(text);
  return true;
}

// A whole decimal number from `low` to `high`; blanks before it and a sign are taken, as strtol
// takes them, anything after it is refused.
std::optional<long> wholeNumber(std::string_view text, long low, long high) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

bool readPauseStep(std::string_view text, Settings& settings) {
  const std::optional<long> step = wholeNumber(text, 0, 1'000'000);
  if (step) settings.pauseStepMicroseconds = *step;
  return step.has_value();
}

// Minutes, up to about a week, as the server's --idle-minutes takes them.
bool readIdleMinutes(std::string_view text, Settings& settings) {
  const std::optional<long> minutes = wholeNumber(text, 1, 10'000);
  if (minutes) settings.idleMinutes = *minutes;
  return minutes.has_value();
}

bool readPrinterFile(std::string_view text, Settings& settings) {
  settings.printerFile = std::string(text);
  return true;
}

// A view's name, or "auto": the terminal's replies choose.
bool readGraphics(std::string_view text, Settings& settings) {
  settings.terminal.graphics = graphicsViewNamed(text);
  return settings.terminal.graphics.has_value() || text == "auto";
}

// A fact of the terminal, kept as its text.
template <std::string TerminalEnvironment::*field>
bool keepTerminalText(std::string_view text, Settings& settings) {
  settings.terminal.*field = std::string(text);
  return true;
}

// The locale of character types: the first of LC_ALL, LC_CTYPE and LANG (read in that order)
// that is not empty, as the C library picks it.
bool readLocale(std::string_view text, Settings& settings) {
  if (settings.terminal.locale.empty()) settings.terminal.locale = std::string(text);
  return true;
}

// A fact of the terminal that holds when its variable is set at all, empty too.
template <bool TerminalEnvironment::*flag>
bool markSet(std::string_view /*text*/, Settings& settings) {
  settings.terminal.*flag = true;
  return true;
}

constexpr Setting kSettings[] = {
    {.name = "WEATHER_DISPLAY_MODE", .read = readDisplayMode, .fallback = ""},
    {.name = "WEATHER_PAUSE_STEP_US", .read = readPauseStep, .fallback = "1000"},
    {.name = "WEATHER_PRINTER", .read = readPrinterFile, .fallback = ""},
    {.name = "WEATHER_IDLE_MINUTES", .read = readIdleMinutes, .fallback = "30"},
    {.name = "WEATHER_GRAPHICS", .read = readGraphics, .fallback = "auto"},
    {.name = "PATH", .read = keepText<&Settings::searchPath>, .fallback = std::nullopt},
    {.name = "HOME", .read = keepText<&Settings::home>, .fallback = std::nullopt},
    {.name = "XDG_STATE_HOME", .read = keepText<&Settings::stateHome>, .fallback = std::nullopt},
    {.name = "TERM",
     .read = keepTerminalText<&TerminalEnvironment::term>,
     .fallback = std::nullopt},
    {.name = "LC_ALL", .read = readLocale, .fallback = std::nullopt},
    {.name = "LC_CTYPE", .read = readLocale, .fallback = std::nullopt},
    {.name = "LANG", .read = readLocale, .fallback = std::nullopt},
    {.name = "TMUX", .read = markSet<&TerminalEnvironment::multiplexer>, .fallback = std::nullopt},
    {.name = "STY", .read = markSet<&TerminalEnvironment::multiplexer>, .fallback = std::nullopt},
    {.name = "WT_SESSION",
     .read = markSet<&TerminalEnvironment::windowsTerminal>,
     .fallback = std::nullopt},
    {.name = "SSH_CONNECTION",
     .read = markSet<&TerminalEnvironment::remote>,
     .fallback = std::nullopt},
    {.name = "SSH_TTY", .read = markSet<&TerminalEnvironment::remote>, .fallback = std::nullopt},
};

}  // namespace

Settings readSettings(const Environment& environment) {
  Settings settings;
  for (const Setting& setting : kSettings) {
    const char* text = environment(setting.name);
    if (!setting.fallback) {
      if (text != nullptr) setting.read(text, settings);
    } else if (text == nullptr || *text == '\0' || !setting.read(text, settings)) {
      setting.read(*setting.fallback, settings);
    }
  }
  return settings;
}

Settings readSettings() {
  return readSettings([](const char* name) { return std::getenv(name); });
}

}  // namespace weather
