// Every setting read from a fake environment: missing, empty, valid, out of range and junk.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace weather {
namespace {

Settings readFrom(const std::map<std::string, std::string>& variables) {
  return readSettings([&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(Settings, NothingSetGivesEveryDefault) {
  const Settings settings = readFrom({});
  EXPECT_EQ(settings.displayMode, DisplayMode::askAgain);
  EXPECT_EQ(settings.pauseStepMicroseconds, 1000);
  EXPECT_EQ(settings.printerFile, "");
  EXPECT_EQ(settings.graphics, GraphicsChoice::automatic);
}

TEST(Settings, DisplayModeIsColourOrMonochromeOnlyForExactlyCOrM) {
  const std::pair<const char*, DisplayMode> cases[] = {
      {"C", DisplayMode::colour},   {"M", DisplayMode::monochrome}, {"", DisplayMode::askAgain},
      {"m", DisplayMode::askAgain}, {"c", DisplayMode::askAgain},   {"CM", DisplayMode::askAgain},
  };
  for (const auto& [text, mode] : cases) {
    EXPECT_EQ(readFrom({{"WEATHER_DISPLAY_MODE", text}}).displayMode, mode) << "'" << text << "'";
  }
}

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

TEST(Settings, PrinterFileIsTakenAsWrittenAndEmptyMeansTheSpooler) {
  EXPECT_EQ(readFrom({{"WEATHER_PRINTER", "paper.txt"}}).printerFile, "paper.txt");
  EXPECT_EQ(readFrom({{"WEATHER_PRINTER", " /tmp/a b"}}).printerFile, " /tmp/a b");
  EXPECT_EQ(readFrom({{"WEATHER_PRINTER", ""}}).printerFile, "");
}

TEST(Settings, GraphicsIsOneOfItsNamesElseAuto) {
  const std::pair<const char*, GraphicsChoice> cases[] = {
      {"auto", GraphicsChoice::automatic},  {"kitty", GraphicsChoice::kitty},
      {"sixel", GraphicsChoice::sixel},     {"braille", GraphicsChoice::braille},
      {"blocks", GraphicsChoice::blocks},   {"", GraphicsChoice::automatic},
      {"Kitty", GraphicsChoice::automatic}, {"sixel ", GraphicsChoice::automatic},
      {"ascii", GraphicsChoice::automatic},
  };
  for (const auto& [text, choice] : cases) {
    EXPECT_EQ(readFrom({{"WEATHER_GRAPHICS", text}}).graphics, choice) << "'" << text << "'";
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
  EXPECT_EQ(settings.graphics, GraphicsChoice::blocks);
  EXPECT_EQ(readFrom({{"WEATHER_PAUSE_STEP_US", "5"}}).displayMode, DisplayMode::askAgain);
}

// A fact of the system is handed down as it is: an empty PATH (no folder to search) is not a
// missing one (the system's folders are searched).
TEST(Settings, FactsOfTheSystemAreTakenAsTheyAreAndMissingOnesStayUnset) {
  const Settings none = readFrom({});
  EXPECT_EQ(none.searchPath, std::nullopt);
  EXPECT_EQ(none.home, std::nullopt);
  EXPECT_EQ(none.stateHome, std::nullopt);

  const Settings set = readFrom(
      {{"PATH", "/usr/bin:bin"}, {"HOME", "/home/forecaster"}, {"XDG_STATE_HOME", "state"}});
  EXPECT_EQ(set.searchPath, "/usr/bin:bin");
  EXPECT_EQ(set.home, "/home/forecaster");
  EXPECT_EQ(set.stateHome, "state");

  const Settings empty = readFrom({{"PATH", ""}, {"HOME", ""}});
  EXPECT_EQ(empty.searchPath, "");
  EXPECT_EQ(empty.home, "");
}

}  // namespace
}  // namespace weather
