// Every setting read from a fake environment: missing, empty, valid, out of range and junk.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace weather {
namespace {

// Stands in for getenv: a name missing from the map gives null, which readSettings treats as
// unset, while a name mapped to "" gives an empty, non-null text. The returned pointer stays valid
// because the map outlives the readSettings call.
Settings readFrom(const std::map<std::string, std::string>& variables) {
  return readSettings([&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(Settings, NothingSetGivesEveryDefault) {
  const Settings settings = readFrom({});
  EXPECT_EQ(settings.displayMode, DisplayMode::askAgain);
  // The field starts at 0, so 1000 here shows that the table's fallback "1000" was parsed, not
  // left as the field's own default.
  EXPECT_EQ(settings.pauseStepMicroseconds, 1000);
  EXPECT_EQ(settings.printerFile, "");
  // The fallback "auto" names no view, so graphics stays unset.
  EXPECT_EQ(settings.terminal.graphics, std::nullopt);
}

TEST(Settings, DisplayModeIsColourOrMonochromeOnlyForExactlyCOrM) {
  const std::pair<const char*, DisplayMode> cases[] = {
      {"C", DisplayMode::colour},   {"M", DisplayMode::monochrome}, {"", DisplayMode::askAgain},
      {"m", DisplayMode::askAgain}, {"c", DisplayMode::askAgain},   {"CM", DisplayMode::askAgain},
  };
  // Empty text skips the reader and reads the fallback "", which gives the same askAgain as a
  // refused text.
  for (const auto& [text, mode] : cases) {
    EXPECT_EQ(readFrom({{"WEATHER_DISPLAY_MODE", text}}).displayMode, mode) << "'" << text << "'";
  }
}

// wholeNumber refuses anything strtol leaves unread. "12 " stops at the blank, "1e3" at 'e' and
// "0x10" at 'x'. " " and "+" convert nothing. The long string overflows and sets errno. Each
// refusal reads the fallback "1000" instead.
TEST(Settings, PauseStepIsAWholeNumberFromZeroToAMillionElseTheDefault) {
  const std::pair<const char*, long> cases[] = {
      {"0", 0},          {"1", 1},      {"250", 250},   {"1000000", 1'000'000},
      {"+7", 7},         {" 12", 12},   {"-0", 0},      {"", 1000},
      {"1000001", 1000}, {"-1", 1000},  {"12x", 1000},  {"12 ", 1000},
      {"abc", 1000},     {"1e3", 1000}, {"0x10", 1000}, {"99999999999999999999", 1000},
      {" ", 1000},       {"+", 1000},   {"2.5", 1000},
  };
  for (const auto& [text, step] : cases) {
    EXPECT_EQ(readFrom({{"WEATHER_PAUSE_STEP_US", text}}).pauseStepMicroseconds, step)
        << "'" << text << "'";
  }
}

// A browser session's idle time, as the server hands it down: whole minutes, else 30.
TEST(Settings, IdleMinutesAreWholeMinutesElseThirty) {
  // The range is 1 to 10000, so "0" and "10001" fall back to 30, like junk does.
  const std::pair<const char*, long> cases[] = {
      {"15", 15}, {"1", 1}, {"10000", 10000}, {"0", 30},   {"10001", 30},
      {"-5", 30}, {"", 30}, {"x", 30},        {"2.5", 30},
  };
  for (const auto& [text, minutes] : cases) {
    EXPECT_EQ(readFrom({{"WEATHER_IDLE_MINUTES", text}}).idleMinutes, minutes)
        << "'" << text << "'";
  }
  // The field's own default is also 30, so this alone cannot tell a table fallback from an unread
  // field.
  EXPECT_EQ(readFrom({}).idleMinutes, 30);
}

TEST(Settings, PrinterFileIsTakenAsWrittenAndEmptyMeansTheSpooler) {
  EXPECT_EQ(readFrom({{"WEATHER_PRINTER", "paper.txt"}}).printerFile, "paper.txt");
  // readPrinterFile never refuses, so the leading blank and the inner space are kept.
  EXPECT_EQ(readFrom({{"WEATHER_PRINTER", " /tmp/a b"}}).printerFile, " /tmp/a b");
  EXPECT_EQ(readFrom({{"WEATHER_PRINTER", ""}}).printerFile, "");
}

// The reader reports failure for any name graphicsViewNamed rejects unless the text is exactly
// "auto". The fallback "auto" then leaves graphics unset, so case and trailing blanks matter.
TEST(Settings, GraphicsIsOneOfItsNamesElseAuto) {
  // None: auto, the terminal's replies choose.
  const std::pair<const char*, std::optional<GraphicsView>> cases[] = {
      {"auto", std::nullopt},           {"kitty", GraphicsView::kitty},
      {"sixel", GraphicsView::sixel},   {"braille", GraphicsView::braille},
      {"blocks", GraphicsView::blocks}, {"", std::nullopt},
      {"Kitty", std::nullopt},          {"sixel ", std::nullopt},
      {"ascii", std::nullopt},
  };
  for (const auto& [text, view] : cases) {
    EXPECT_EQ(readFrom({{"WEATHER_GRAPHICS", text}}).terminal.graphics, view) << "'" << text << "'";
  }
}

TEST(Settings, EachVariableSetsOnlyItsOwnSetting) {
  const Settings settings = readFrom({{"WEATHER_DISPLAY_MODE", "M"},
                                      {"WEATHER_PAUSE_STEP_US", "0"},
                                      {"WEATHER_PRINTER", "out.txt"},
                                      {"WEATHER_GRAPHICS", "blocks"},
                                      {"WEATHER_OTHER", "1"}});
  EXPECT_EQ(settings.displayMode, DisplayMode::monochrome);
  EXPECT_EQ(settings.pauseStepMicroseconds, 0);
  EXPECT_EQ(settings.printerFile, "out.txt");
  EXPECT_EQ(settings.terminal.graphics, GraphicsView::blocks);
  // Setting another variable leaves display mode at its fallback. WEATHER_OTHER is not in the
  // table and is never looked up.
  EXPECT_EQ(readFrom({{"WEATHER_PAUSE_STEP_US", "5"}}).displayMode, DisplayMode::askAgain);
}

// A fact of the system is handed down as it is: an empty PATH (no folder to search) is not a
// missing one (the system's folders are searched).
TEST(Settings, FactsOfTheSystemAreTakenAsTheyAreAndMissingOnesStayUnset) {
  const Settings none = readFrom({});
  // Settings with no fallback call their reader only on non-null text, so a missing variable
  // leaves the optional empty.
  EXPECT_EQ(none.searchPath, std::nullopt);
  EXPECT_EQ(none.home, std::nullopt);
  EXPECT_EQ(none.stateHome, std::nullopt);

  const Settings set = readFrom(
      {{"PATH", "/usr/bin:bin"}, {"HOME", "/home/forecaster"}, {"XDG_STATE_HOME", "state"}});
  EXPECT_EQ(set.searchPath, "/usr/bin:bin");
  EXPECT_EQ(set.home, "/home/forecaster");
  EXPECT_EQ(set.stateHome, "state");

  // The fallback-less branch checks only for null, so "" is stored as an empty string rather than
  // left unset.
  const Settings empty = readFrom({{"PATH", ""}, {"HOME", ""}});
  EXPECT_EQ(empty.searchPath, "");
  EXPECT_EQ(empty.home, "");
}

// What the environment says of the terminal is read here, for the terminal device: TERM as
// written, the locale as the C library picks it, and what stands between by its variables being
// set at all.
TEST(Settings, TheTerminalsFacts) {
  // Each expected value is designated, so every field a case does not name keeps its default.
  const struct {
    const char* name;
    std::map<std::string, std::string> variables;
    TerminalEnvironment expected;
  } cases[] = {
      {"nothing set", {}, {}},
      {"TERM as written", {{"TERM", "xterm-256color"}}, {.term = "xterm-256color"}},
      {"LC_ALL first",
       {{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "C"}, {"LANG", "de_DE.ISO-8859-1"}},
       {.locale = "C.UTF-8"}},
      {"an empty LC_ALL counts as unset",
       {{"LC_ALL", ""}, {"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}},
       {.locale = "C"}},
      {"LANG last", {{"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, {.locale = "C.UTF-8"}},
      {"TMUX, even empty", {{"TMUX", ""}}, {.multiplexer = true}},
      {"STY", {{"STY", "1234.pts-0"}}, {.multiplexer = true}},
      {"WT_SESSION", {{"WT_SESSION", "x"}}, {.windowsTerminal = true}},
      {"SSH_CONNECTION", {{"SSH_CONNECTION", "192.0.2.1 1 192.0.2.2 22"}}, {.remote = true}},
      {"SSH_TTY", {{"SSH_TTY", "/dev/pts/1"}}, {.remote = true}},
      {"WEATHER_GRAPHICS", {{"WEATHER_GRAPHICS", "sixel"}}, {.graphics = GraphicsView::sixel}},
  };
  for (const auto& c : cases) {
    // Tags any failure below with the case's name.
    SCOPED_TRACE(c.name);
    const TerminalEnvironment got = readFrom(c.variables).terminal;
    EXPECT_EQ(got.term, c.expected.term);
    EXPECT_EQ(got.locale, c.expected.locale);
    EXPECT_EQ(got.graphics, c.expected.graphics);
    EXPECT_EQ(got.multiplexer, c.expected.multiplexer);
    EXPECT_EQ(got.windowsTerminal, c.expected.windowsTerminal);
    EXPECT_EQ(got.remote, c.expected.remote);
  }
}

}  // namespace
}  // namespace weather
