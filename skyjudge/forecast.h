// The forecast rules: an ordered list for high pressure, one for low pressure, and the cloud
// rules, all as data. The choice is a pure function of the observations; printing is apart.
#pragma once

#include <string_view>

#include "shell/console.h"
#include "skyjudge/observations.h"

namespace weather::skyjudge {

// The forecast outputs, named by letter. B, D and V are thunderstorm notices that always go on
// with a fair-weather output (C, E and W).
enum class Output : char {
  A = 'A',
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W
};

struct Forecast {
  Output output;
  // Output R ends its row with a word chosen by the temperature; empty for the others.
  std::string_view ending;
  friend bool operator==(const Forecast&, const Forecast&) = default;
};

// The one forecast the observations lead to.
Forecast chooseForecast(const Observations& observations);

// The rows of an output, without what follows a notice.
struct OutputText {
  Output output;
  std::string_view rows[4];
  int rowCount;
  // The output printed right after this one (C after B, E after D, W after V), or this output.
  Output then;
};
const OutputText& outputText(Output output);

// Prints the chosen forecast at the cursor, each row ended; R's last row is its opening words
// and the ending.
void printForecast(Console& console, const Observations& observations);

}  // namespace weather::skyjudge
