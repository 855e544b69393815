// The forecast rules as tables. A rule holds when the wind and the trend are among its codes
// and its one extra test (if any) passes; the first rule that holds in its list decides, and
// a list with no rule that holds falls back on the cloud rules.
#include "skyjudge/forecast.h"

#include <array>
#include <cstdint>

namespace weather::skyjudge {

namespace {

// Thresholds are single-precision, like the values compared with them, so an entered 29.7
// equals 29.7 and is not above it.
constexpr float kHighPressure = 29.9f;
constexpr float kRisingStormPressure = 29.7f;
constexpr float kVeryHighPressure = 30.5f;
constexpr float kWarm = 75.0f;
constexpr float kMuggyForFair = 70.0f;
constexpr float kMuggyForClouds = 68.0f;
constexpr float kAboveFreezing = 35.0f;

// A set of codes 1-9 as bits.
using Codes = std::uint16_t;
constexpr Codes codes(std::initializer_list<int> list) {
  Codes set = 0;
  for (int code : list) set = static_cast<Codes>(set | (1u << code));
  return set;
}
constexpr Codes kAnyTrend = codes({1, 2, 3, 4, 5});

bool isAmong(float code, Codes set) {
  if (!(code >= 1.0f && code <= 9.0f) || code != static_cast<float>(static_cast<int>(code))) {
    return false;
  }
  return (set >> static_cast<int>(code)) & 1u;
}

enum class Test : std::uint8_t { none, warmAndMuggy, pressureAbove305, pressureAbove297 };

bool passes(Test test, const Observations& o) {
  switch (test) {
    case Test::none:
      return true;
    case Test::warmAndMuggy:
      return o.temperature > kWarm && o.humidity > kMuggyForFair;
    case Test::pressureAbove305:
      return o.pressure > kVeryHighPressure;
    case Test::pressureAbove297:
      return o.pressure > kRisingStormPressure;
  }
  return false;
}

// A rule's result: an output, or "let the cloud type decide".
struct Rule {
  Codes wind;
  Codes trend;
  Test test;
  bool byClouds;
  Output output;
};

constexpr Codes kAnyWind = codes({1, 2, 3, 4, 5, 6, 7, 8, 9});

constexpr std::array kHighPressureRules{
    Rule{codes({6, 7, 8}), codes({1, 3}), Test::warmAndMuggy, false, Output::D},  // H1
    Rule{codes({6, 7, 8}), codes({1, 3}), Test::none, false, Output::E},          // H2
    Rule{codes({4}), codes({5}), Test::none, false, Output::F},                   // H3
    Rule{codes({4}), codes({4, 5}), Test::pressureAbove305, false, Output::G},    // H4
    Rule{codes({4, 5}), codes({4}), Test::none, false, Output::I},                // H5
    Rule{codes({4, 5}), codes({5}), Test::none, false, Output::J},                // H6
    Rule{codes({3, 4}), codes({4}), Test::none, false, Output::K},                // H7
    Rule{codes({1, 2}), codes({4}), Test::none, false, Output::N},                // H8
    Rule{codes({1, 2}), codes({5}), Test::none, false, Output::O},                // H9
};

constexpr std::array kLowPressureRules{
    Rule{codes({1, 2, 3, 4, 5}), codes({4}), Test::pressureAbove297, false, Output::A},  // L1
    Rule{codes({6, 7, 8}), codes({1, 2, 3}), Test::none, false, Output::B},              // L2
    Rule{kAnyWind, kAnyTrend, Test::pressureAbove297, true, Output::A},                  // L3
    Rule{kAnyWind, codes({2, 3}), Test::none, false, Output::H},                         // L4
    Rule{codes({1, 2, 3, 4, 5}), codes({4}), Test::none, false, Output::L},              // L5
    Rule{codes({2, 3}), codes({5}), Test::none, false, Output::M},                       // L6
};

// The cloud rules: each cloud type's output, and the one it gives instead when it is warm and
// muggy (above 75 degrees and 68 per cent).
struct CloudRule {
  Output plain;
  Output warmAndMuggy;
};
constexpr std::array<CloudRule, 9> kCloudRules{{
    {Output::P, Output::P},  // 1 cirrus
    {Output::Q, Output::Q},  // 2 cumulonimbus
    {Output::R, Output::R},  // 3 stratus
    {Output::S, Output::S},  // 4 nimbostratus
    {Output::T, Output::T},  // 5 altostratus
    {Output::U, Output::D},  // 6 altocumulus
    {Output::U, Output::U},  // 7 cirrostratus
    {Output::W, Output::V},  // 8 cumulus
    {Output::W, Output::V},  // 9 no clouds
}};

Output byClouds(const Observations& o) {
  const int type = static_cast<int>(o.cloudType);
  if (!(o.cloudType >= 1.0f && o.cloudType <= 9.0f)) return Output::W;  // never entered
  const CloudRule& rule = kCloudRules[static_cast<std::size_t>(type - 1)];
  return o.temperature > kWarm && o.humidity > kMuggyForClouds ? rule.warmAndMuggy : rule.plain;
}

template <std::size_t N>
Output byRules(const std::array<Rule, N>& rules, const Observations& o) {
  for (const Rule& rule : rules) {
    if (isAmong(o.windDirection, rule.wind) && isAmong(o.barometerTrend, rule.trend) &&
        passes(rule.test, o)) {
      return rule.byClouds ? byClouds(o) : rule.output;
    }
  }
  return byClouds(o);
}

constexpr std::array<OutputText, 23> kOutputs{{
    {Output::A,
     {"", "FORECAST: STRONG WINDS AND HEAVY PRECIPITATION CAN BE EXPECTED WITHIN", "",
      "THE NEXT 6-24 HOURS. LOWER TEMPERATURES ARE ALSO FORECASTS."},
     4,
     Output::A},
    {Output::B, {"", "[ SMALL CHANCE OF THUNDERSTORMS TODAY ]", ""}, 3, Output::C},
    {Output::C,
     {"", "FORECAST: FAIR WEATHER CAN BE EXPECTED FOR THE NEXT 24 TO 36 HOURS"},
     2,
     Output::C},
    {Output::D, {"", "[ SLIGHT CHANCE OF THUNDERSTORMS TODAY ]", ""}, 3, Output::E},
    {Output::E,
     {"", "FORECAST: Continued FAIR weather for the next 24 hours. Temperatures will",
      "remain nearly constant."},
     3,
     Output::E},
    {Output::F, {"", "FORECAST:  PRECIPITATION can be expected in 24 to 48 hours."}, 2, Output::F},
    {Output::G, {"", "FORECAST: WARMER temperatures for the next 24 hours."}, 2, Output::G},
    {Output::H, {"", "FORECAST: Clear weather ahead with cooler temperatures."}, 2, Output::H},
    {Output::I, {"", "HIGH WINDS AND PRECIPITATION WITHIN 12 HOURS."}, 2, Output::I},
    {Output::J, {"", "FORECAST: PRECIPITATION WITHIN 24 HOURS."}, 2, Output::J},
    {Output::K, {"", "FORECAST: HIGH WINDS AND PRECIPITATION WITHIN 24 HOURS."}, 2, Output::K},
    {Output::L, {"", "FORECAST: SEVERE WEATHER:  STORMY WITH HIGH WINDS !"}, 2, Output::L},
    {Output::M,
     {"", "FORECAST: Continuing precipitation can be expected for the next 12 to 24 hours."},
     2,
     Output::M},
    {Output::N,
     {"", "FORECAST: STORMS with HIGH WINDS within 24 Hours. Cooler temperatures as well."},
     2,
     Output::N},
    {Output::O,
     {"", "FORECAST: Precipitation within 24-36 hours, slightly cooler temperatures."},
     2,
     Output::O},
    {Output::P,
     {"", "FORECAST: If cirrus clouds are increasing and becoming more dominant,",
      "we can expect warmer weather."},
     3,
     Output::P},
    {Output::Q,
     {"", "FORECAST: 50-80% CHANCE OF PRECIPITATION WITHIN THE NEXT 24-36 HOURS.",
      "CHANCE OF PRECIPITATION WILL INCREASE WITH THE ACCUMULATION OF MORE ",
      "CUMULONIMBUS TYPE CLOUDS."},
     4,
     Output::Q},
    // The last row is not ended here: the temperature's word ends it.
    {Output::R, {"", "FORECAST: 10-20% Chance of "}, 2, Output::R},
    {Output::S,
     {"", "FORECAST: 90% Chance of HEAVY precipitation within 12-24 hours."},
     2,
     Output::S},
    {Output::T, {"", "FORECAST: Chance of light precipitation"}, 2, Output::T},
    {Output::U, {"", "FORECAST: PRECIPITATION with HEAVY winds in 24-48 hours."}, 2, Output::U},
    {Output::V, {"", "[ POSSIBILITY OF THUNDERSTROMS TODAY ]"}, 2, Output::W},
    {Output::W, {"", "FORECAST: FAIR weather today with light to moderate winds."}, 2, Output::W},
}};

void printRows(Console& console, const OutputText& text, std::string_view ending) {
  for (int i = 0; i < text.rowCount; ++i) {
    const bool last = i == text.rowCount - 1;
    if (last && text.output == Output::R) {
      console.printText(text.rows[i]);
      console.printLine(ending);
    } else {
      console.printLine(text.rows[i]);
    }
  }
}

}  // namespace

const OutputText& outputText(Output output) {
  return kOutputs[static_cast<std::size_t>(static_cast<char>(output) - 'A')];
}

Forecast chooseForecast(const Observations& o) {
  const Output output =
      o.pressure > kHighPressure ? byRules(kHighPressureRules, o) : byRules(kLowPressureRules, o);
  if (output != Output::R) return {output, {}};
  return {output, o.temperature > kAboveFreezing ? "SHOWERS" : "SNOW FLURRIES"};
}

void printForecast(Console& console, const Observations& observations) {
  const Forecast forecast = chooseForecast(observations);
  const OutputText& first = outputText(forecast.output);
  printRows(console, first, forecast.ending);
  if (first.then != first.output) printRows(console, outputText(first.then), {});
}

}  // namespace weather::skyjudge
