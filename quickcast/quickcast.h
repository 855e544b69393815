// quickcast: the yes/no forecaster. Six questions, an outlook joined from fixed phrases, a
// fixed weather report, then back to the menu.
#pragma once

#include <array>
#include <string_view>

#include "shell/console.h"

namespace weather::quickcast {

// One question and the two phrases its answer chooses between.
struct Question {
  std::string_view text;
  std::string_view yes;
  std::string_view no;
};

// In the order they are asked: sky, spell, wind, wind trend, rain, thunder.
inline constexpr std::array<Question, 6> kQuestions{{
    {.text = "IS THE SUN SHINING (Y/N)?", .yes = "SUNNY", .no = "CLOUDY"},
    {.text = "LOOK LIKE STAYING THAT WAY (Y/N)?", .yes = "ALL DAY", .no = " PERIODS"},
    {.text = "IS THERE A WIND (Y/N)?", .yes = "WINDS", .no = "LIGHT WINDS"},
    {.text = "IS IT GETTING STRONGER (Y/N)?", .yes = "INCREASING", .no = " SLOWLY DECREASING"},
    {.text = "DOES IT LOOK LIKE RAINING (Y/N)?",
     .yes = "CHANCE OF RAIN",
     .no = "CHANCE OF RAIN LESS THAN 10%"},
    {.text = "CAN YOU HEAR THUNDER (Y/N)?",
     .yes = "THUNDERSTORMS AND HIGH WINDS APPROACHING",
     .no = "CHANCE OF THUNDERSTORMS LATER"},
}};

// The phrase an answer chooses: only the exact key "Y" is a yes.
inline std::string_view phraseFor(const Question& question, std::string_view answerKey) {
  return answerKey == "Y" ? question.yes : question.no;
}

// The whole program: from the display mode to the hand-over to the menu.
[[noreturn]] void runQuickcast(Console& console);

}  // namespace weather::quickcast
