// Both chart programs on the screen path and the printer path, in colour and monochrome mode:
// the screens at each wait, the colour bands, the paper copy line by line, and the answers the
// questions take.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "charts/profiles.h"
#include "printer/printer.h"
#include "shell/scripted_device.h"
#include "tests/support/dialogue.h"
#include "tests/support/golden.h"

namespace weather::charts {
namespace {

using Wait = ScriptedDevice::Wait;

struct Program {
  const char* name;
  void (*run)(Console&);
  const ChartProfile& profile;
  std::string bandColours;   // one hex digit a chart row, in colour mode
  char againColourOnScreen;  // the again question and farewell after the screen path
  char againColourOnPaper;   // the again question after the printer path
  char farewellColourOnPaper;
  int againRowOnPaper;
};

const Program kCold{"coldchart", runColdchart, kColdChart, "AAAA9999BBBBBBBBBBBBBBB",
                    'C',         'C',          'E',        16};
const Program kHot{"hotchart", runHotchart, kHeatChart, "EEEEDDEEECCCCCCCCCCCCC",
                   'A',        'E',         'E',        17};

// Runs the program with the keys to its hand-over.
testing::Dialogue run(const Program& program, DisplayMode mode, const std::string& keys) {
  testing::Dialogue result = testing::runDialogue(program.run, mode, keys);
  EXPECT_EQ(result.handedTo, "MENU") << program.name << " did not hand over";
  EXPECT_EQ(result.device.keysLeft(), 0u);
  return result;
}

std::string trimmed(std::string_view row) {
  std::string text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> titleRows(const ChartProfile& profile) {
  return {"",
          "",
          "",
          std::string(78, '*'),
          "*********************** CHANNEL 88 AND TOBY VRANS PRESENT ********************",
          std::string(profile.titleLine),
          "**************** THE WEATHER SUITE: CHARTS ON THE SCREEN OR ON PAPER *********",
          std::string(78, '*'),
          "",
          "",
          "",
          "",
          " DO YOU WANT IT ON THE SCREEN OR PRINTER (S/P)"};
}

std::vector<std::string> paperFile(const char* name) {
  std::ifstream file(std::string(CHARTS_TESTDATA) + "/" + name + ".paper");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class ChartPrograms : public ::testing::TestWithParam<const Program*> {};

TEST_P(ChartPrograms, ScreenPathInColour) {
  const Program& program = *GetParam();
  const auto result = run(program, DisplayMode::colour, "sn");
  const auto waits = result.device.keyWaitScreens();
  ASSERT_EQ(waits.size(), 2u);

  auto title = titleRows(program.profile);
  const char deviceColour = &program == &kHot ? 'B' : 'E';
  EXPECT_TRUE(testing::screenMatches(
      waits[0], title, testing::paint(title, std::string("000EEEEE0000") + deviceColour)));
  EXPECT_EQ(waits[0].cursorColumn(), 48);

  std::vector<std::string> chart;
  for (std::string_view row : program.profile.rows) chart.push_back(trimmed(row));
  std::string bands = program.bandColours;
  chart.resize(23);
  bands.resize(23, '0');
  chart.push_back(trimmed(program.profile.againQuestion));
  bands += program.againColourOnScreen;
  EXPECT_TRUE(testing::screenMatches(waits[1], chart, testing::paint(chart, bands)));
  EXPECT_EQ(waits[1].cursorRow(), 24);
  EXPECT_EQ(static_cast<std::size_t>(waits[1].cursorColumn()),
            program.profile.againQuestion.size() + 1);

  // The line end after the question, the farewell and the closing lines scroll the screen.
  const Screen& last = result.device.lastFrame().screen;
  const std::vector<std::string> end = {trimmed(program.profile.againQuestion),
                                        std::string(program.profile.farewellLine), "", "",
                                        "          .......LOADING MAIN MENU, PLEASE WAIT !"};
  const auto shown = testing::textPicture(last);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 18, shown.begin() + 23), end);
  EXPECT_EQ(last.at(20, 2).fg, program.againColourOnScreen == 'C' ? 14 : 10);
  EXPECT_TRUE(result.device.printed().empty());
  EXPECT_EQ(result.modeAfter, DisplayMode::colour);
}

TEST_P(ChartPrograms, PrinterPathPrintsThePaperCopyAndLeavesTheScreen) {
  const Program& program = *GetParam();
  const auto result = run(program, DisplayMode::colour, "Pn");
  std::vector<std::string> paper;
  for (const std::string& line : result.device.printed()) {
    std::string text = printerText(line);
    text.pop_back();  // the line feed
    paper.push_back(text);
  }
  const auto expected = paperFile(program.name);
  ASSERT_EQ(expected.size(), &program == &kCold ? 67u : 61u);
  EXPECT_EQ(paper, expected);

  const auto waits = result.device.keyWaitScreens();
  const Screen& again = waits[1];
  auto rows = titleRows(program.profile);
  rows.back() += " P";
  rows.insert(rows.end(), {"", ""});
  if (&program == &kHot) rows.push_back("");
  rows.push_back(trimmed(program.profile.againQuestion));
  ASSERT_EQ(static_cast<int>(rows.size()), program.againRowOnPaper);
  EXPECT_TRUE(testing::screenMatches(again, rows));
  EXPECT_EQ(again.at(program.againRowOnPaper, 10).fg, program.againColourOnPaper == 'C' ? 12 : 14);
  const Screen& last = result.device.lastFrame().screen;
  EXPECT_EQ(last.rowText(program.againRowOnPaper + 1).substr(0, 75), program.profile.farewellLine);
  EXPECT_EQ(last.at(program.againRowOnPaper + 1, 2).fg,
            program.farewellColourOnPaper == 'E' ? 14 : 0);
}

TEST_P(ChartPrograms, MonochromeChangesNoColourOnEitherPath) {
  const Program& program = *GetParam();
  for (const DisplayMode mode : {DisplayMode::monochrome, DisplayMode::askAgain}) {
    const std::string keys = mode == DisplayMode::askAgain ? "mSyp\r" : "Syp\r";
    const auto result = run(program, mode, keys);
    for (const auto& frame : result.device.frames()) {
      for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= 80; ++column) {
          ASSERT_EQ(frame.screen.at(row, column).fg, 7) << mode << " " << row << "," << column;
        }
      }
    }
    EXPECT_EQ(result.device.printed().size(), &program == &kCold ? 67u : 61u);
  }
}

TEST_P(ChartPrograms, DeviceQuestionAsksAgainForAnyOtherKey) {
  const Program& program = *GetParam();
  ScriptedDevice device;
  device.typeKey("\r");
  device.typeKey(std::string(1, kEscape));
  device.type("7");
  device.typeKey(specialKey(scan::f1));
  device.type("s\r");
  Console console(device, DisplayMode::colour);
  EXPECT_THROW(program.run(console), ProgramSwitch);
  const auto waits = device.keyWaitScreens();
  ASSERT_EQ(waits.size(), 6u);
  // Enter is echoed after the question, two empty lines follow, then one more and the question.
  const Screen& second = waits[1];
  EXPECT_EQ(second.rowText(13).substr(0, 48), " DO YOU WANT IT ON THE SCREEN OR PRINTER (S/P) \r");
  for (int row : {14, 15, 16}) EXPECT_EQ(trimmed(second.rowText(row)), "") << row;
  EXPECT_EQ(trimmed(second.rowText(17)), " DO YOU WANT IT ON THE SCREEN OR PRINTER (S/P)");
  EXPECT_EQ(waits[2].rowText(17).substr(47, 1), std::string(1, kEscape));
  // The chart came after the fifth answer, and Enter at the again question means no.
  EXPECT_EQ(waits[5].rowText(1), std::string(program.profile.rows[0]) +
                                     std::string(80 - program.profile.rows[0].size(), ' '));
  EXPECT_EQ(device.lastFrame().screen.rowText(23).substr(0, 17), "          .......");
}

TEST_P(ChartPrograms, AnotherPassShowsTheSameTitleAndChart) {
  const Program& program = *GetParam();
  const auto result = run(program, DisplayMode::colour, "sysN");
  const auto waits = result.device.keyWaitScreens();
  ASSERT_EQ(waits.size(), 4u);
  EXPECT_TRUE(testing::screenMatches(waits[2], testing::textPicture(waits[0]),
                                     testing::colourPicture(waits[0])));
  EXPECT_TRUE(testing::screenMatches(waits[3], testing::textPicture(waits[1]),
                                     testing::colourPicture(waits[1])));
}

INSTANTIATE_TEST_SUITE_P(Both, ChartPrograms, ::testing::Values(&kCold, &kHot),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace weather::charts
