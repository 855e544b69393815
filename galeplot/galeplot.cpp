// The tracking dialogue. The first position is checked with a highlighted message; later
// positions outside the map are simply asked again, and an empty entry keeps the previous
// position's value.
#include "galeplot/galeplot.h"

#include <string>

#include "galeplot/map_screen.h"
#include "shell/display_question.h"
#include "shell/numbers.h"
#include "shell/palette.h"
#include "shell/program_flow.h"

namespace weather::galeplot {

namespace {

constexpr char kDegree = static_cast<char>(248);
constexpr float kWestmost = -97, kEastmost = -43, kSouthmost = 7, kNorthmost = 37;

bool longitudeInRange(float longitude) {
  return longitude >= kWestmost && longitude <= kEastmost;
}
bool latitudeInRange(float latitude) {
  return latitude >= kSouthmost && latitude <= kNorthmost;
}

// Blanks row 25 up to column 79, leaving the cursor on the row.
void blankEntryLine(Console& console) {
  console.moveCursor(25, 1);
  console.printText(std::string(79, ' '));
}

void printAt(Console& console, int row, int column, std::string_view text) {
  console.moveCursor(row, column);
  console.printLine(text);
}

enum class Coordinate { longitude, latitude };

// The message stands on row 11 for a while, black on white in colour mode, then is blanked.
void showRangeError(Console& console, Coordinate which) {
  const bool longitude = which == Coordinate::longitude;
  console.moveCursor(11, 1);
  applyColour(console, palette::black, palette::white);
  console.printLine(longitude ? "******** ERROR *******  -97 TO -43"
                              : " *** ERROR ***  ENTER RANGE OF 7 TO 37 , PLEASE.");
  pause(console, 3000);
  applyColour(console, palette::yellow, palette::black);
  console.moveCursor(11, 1);
  console.printLine(std::string(longitude ? 44 : 57, ' '));
}

void askFirstPosition(Console& console, MapState& state) {
  for (;;) {
    printAt(console, 5, 13, "Enter the location of the hurricane");
    console.printLine(std::string("This program will keep track of the hurricane from 7") +
                      kDegree + " north");
    console.printLine(std::string("to 37") + kDegree + " north  and  from -97" + kDegree +
                      " west to -43" + kDegree + " west");
    console.printLine();
    console.printLine("ENTER longitude in the range of -97 to -43");
    console.moveCursor(25, 13);
    state.trackLongitude[1] =
        console.enterNumber("ENTER current longitude (use the - sign)", false);
    if (longitudeInRange(state.trackLongitude[1])) break;
    showRangeError(console, Coordinate::longitude);
  }
  blankEntryLine(console);
  printAt(console, 13, 1, "ENTER latitude in the range of 7 to 37");
  for (;;) {
    console.moveCursor(25, 13);
    state.trackLatitude[1] = console.enterNumber("ENTER current latitude ", false);
    if (latitudeInRange(state.trackLatitude[1])) break;
    showRangeError(console, Coordinate::latitude);
  }
  blankEntryLine(console);
}

// A new position, typed over the readout's fields on row 23. The store holds 200 positions;
// a position past that is refused with a message and the track stays as it is.
void askNewPosition(Console& console, Graphics& graphics, MapState& state) {
  if (state.currentPosition >= kMaxPositions) {
    console.moveCursor(25, 5);
    console.printText("The track is full: it holds 200 positions.");
    pause(console, 3000);
    blankEntryLine(console);
    return;
  }
  const int n = ++state.currentPosition;
  for (;;) {
    console.moveCursor(25, 5);
    console.printText("ENTER new longitude ");
    console.moveCursor(23, 2);
    const std::string longitudeText = console.enterText(" ", false);
    blankEntryLine(console);
    console.moveCursor(25, 5);
    console.printText("ENTER new latitude ");
    console.moveCursor(23, 14);
    const std::string latitudeText = console.enterText(" ", false);
    blankEntryLine(console);

    float longitude = leadingNumber(longitudeText);
    float latitude = leadingNumber(latitudeText);
    // No number, or 0, keeps the previous position's value.
    if (longitude == 0) longitude = state.trackLongitude[n - 1];
    if (latitude == 0) latitude = state.trackLatitude[n - 1];
    state.trackLongitude[n] = longitude;
    state.trackLatitude[n] = latitude;
    if (latitudeInRange(latitude) && longitudeInRange(longitude)) break;
  }
  placeStormSymbol(console, graphics, state);
}

void choiceLoop(Console& console, Graphics& graphics, MapState& state) {
  for (;;) {
    console.moveCursor(25, 5);
    console.printText("ENTER  1 for new location, 2 to project or 3 to END program");
    const Key key = waitForKey(console);
    blankEntryLine(console);
    const float choice = leadingNumber(key);
    if (choice == 1) {
      askNewPosition(console, graphics, state);
    } else if (choice == 2) {
      projectTrack(graphics, state);
    } else if (choice == 3) {
      return;
    }
  }
}

}  // namespace

void runGaleplot(Console& console) {
  askDisplayMode(console);
  console.hideKeyLabels();
  console.setTextMode();
  console.clearScreen();
  applyColour(console, palette::yellow, palette::black);

  printAt(console, 1, 1, "         ************  Hurricane Tracking Chart  ***************");
  printAt(console, 3, 13, "ENTER the name of the hurricane to track ");
  console.moveCursor(25, 13);
  const std::string stormName = console.enterText("Name of hurricane:  ", false);
  blankEntryLine(console);

  MapState state;
  askFirstPosition(console, state);

  Graphics graphics(console.screen());
  state.currentPosition = 1;
  showMapScreen(console, graphics, state, stormName);
  placeStormSymbol(console, graphics, state);
  askNewPosition(console, graphics, state);
  choiceLoop(console, graphics, state);

  console.setTextMode();
  console.clearScreen();
  handOffToMenu(console, ".....LOADING MAIN MENU, PLEASE WAIT !", LeadIn::at(10, 10));
}

}  // namespace weather::galeplot
