// The map screen of galeplot: the track of positions, the storm symbol placed by exclusive-or,
// the readout of the newest position, and the display of the whole track.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "galeplot/graphics.h"
#include "galeplot/projection.h"
#include "shell/console.h"

namespace weather::galeplot {

// The store of positions: entries 1 to 200 (entry 0 is never written).
inline constexpr int kMaxPositions = 200;

struct MapState {
  std::array<float, kMaxPositions + 1> trackLongitude{};
  std::array<float, kMaxPositions + 1> trackLatitude{};
  int currentPosition = 0;
  Image symbolImage;
  float lastCorner[2] = {0, 0};
};

// Where the map picture is looked for: the current directory first, then beside the
// executable, then under the install prefix.
std::vector<std::string> mapPictureCandidates();
// Reads the first candidate whose name is there, whatever it is: a link that leads nowhere or a
// folder of that name is reported, not passed over for the next candidate.
ScreenPicture findMapPicture(const std::vector<std::string>& candidates);

// Draws the storm symbol on the cleared screen and captures it.
Image buildStormSymbol(Graphics& graphics);
// Leaves the text screen for the map screen with the storm's name on it. A map picture that
// cannot be used is reported on the text screen first, and the map stays blank.
void showMapScreen(Console& console, Graphics& graphics, MapState& state, std::string_view name);
// The readout and symbol of the newest position; removes the previous position's symbol.
void placeStormSymbol(Console& console, Graphics& graphics, MapState& state);
// Toggles the symbols of every older position; the newest stays shown.
void projectTrack(Graphics& graphics, const MapState& state);

}  // namespace weather::galeplot
