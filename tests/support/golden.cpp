// Pictures of the screen model for golden comparisons.
#include "tests/support/golden.h"

#include <algorithm>
#include <sstream>

namespace weather::testing {

namespace {

std::string trimRight(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

template <typename CellToChar>
std::vector<std::string> picture(const Screen& screen, CellToChar toChar) {
  std::vector<std::string> rows;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= screen.width(); ++column) line += toChar(screen.at(row, column));
    rows.push_back(trimRight(line));
  }
  return rows;
}

char hexDigit(int value) {
  return "0123456789ABCDEF"[value & 15];
}

// Pads the expected rows to the screen's 25 rows.
std::vector<std::string> padded(std::vector<std::string> rows) {
  rows.resize(std::max<std::size_t>(rows.size(), Screen::kRows));
  for (std::string& row : rows) row = trimRight(row);
  return rows;
}

void sideBySide(std::ostringstream& out, const char* title, const std::vector<std::string>& got,
                const std::vector<std::string>& want, int width) {
  out << "\n" << title << " (got | expected):\n";
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::string left = got[i];
    left.resize(static_cast<std::size_t>(width), ' ');
    out << (got[i] == want[i] ? "  " : "! ") << left << " | " << want[i] << "\n";
  }
}

}  // namespace

std::vector<std::string> textPicture(const Screen& screen) {
  return picture(screen, [](Cell cell) { return static_cast<char>(cell.ch); });
}

std::vector<std::string> colourPicture(const Screen& screen) {
  return picture(screen, [](Cell cell) { return cell.ch == ' ' ? ' ' : hexDigit(cell.fg); });
}

std::vector<std::string> backgroundPicture(const Screen& screen) {
  return picture(screen, [](Cell cell) { return hexDigit(cell.bg); });
}

std::vector<std::string> paint(const std::vector<std::string>& text, std::string_view rowDigits) {
  std::vector<std::string> colours;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string row = text[i];
    const char digit = i < rowDigits.size() ? rowDigits[i] : '7';
    for (char& ch : row) ch = ch == ' ' ? ' ' : digit;
    colours.push_back(row);
  }
  return colours;
}

::testing::AssertionResult screenMatches(const Screen& screen, const std::vector<std::string>& text,
                                         const std::vector<std::string>& colours) {
  const auto gotText = textPicture(screen);
  const auto wantText = padded(text);
  const bool textOk = gotText == wantText;
  bool coloursOk = true;
  std::vector<std::string> gotColours, wantColours;
  if (!colours.empty()) {
    gotColours = colourPicture(screen);
    wantColours = padded(colours);
    coloursOk = gotColours == wantColours;
  }
  if (textOk && coloursOk) return ::testing::AssertionSuccess();
  std::ostringstream out;
  if (wantText.size() != gotText.size())
    out << "\nexpected more than 25 rows";
  else
    sideBySide(out, "text", gotText, wantText, screen.width());
  if (!coloursOk) {
    if (wantColours.size() != gotColours.size())
      out << "\nexpected more than 25 colour rows";
    else
      sideBySide(out, "colours", gotColours, wantColours, screen.width());
  }
  return ::testing::AssertionFailure() << out.str();
}

}  // namespace weather::testing
