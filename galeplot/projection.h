// The one conversion from a world point (longitude, latitude in degrees) to a pixel of the map,
// shared by the storm symbol and the map picture tool, so a storm entered at a place sits on it.
// The world window is longitude -99 to -40 over pixel columns 0-639 and latitude 35 down to 5
// over pixel rows 0-191; each coordinate is taken to the nearest whole pixel.
#pragma once

#include <cmath>

namespace weather::galeplot {

inline constexpr float kWestEdge = -99.0f;
inline constexpr float kEastEdge = -40.0f;
inline constexpr float kSouthEdge = 5.0f;
inline constexpr float kNorthEdge = 35.0f;
inline constexpr int kViewportRight = 639;
inline constexpr int kViewportBottom = 191;

// A storm symbol's top-left corner lies this far west and north of its position, which puts
// the symbol's eye on the position.
inline constexpr float kCornerWest = 0.630011f;
inline constexpr float kCornerNorth = 0.840045f;

// The exact (fractional) pixel column and row of a world point.
inline double exactColumn(double longitude) {
  return (longitude - kWestEdge) * kViewportRight / (kEastEdge - kWestEdge);
}
inline double exactRow(double latitude) {
  return (kNorthEdge - latitude) * kViewportBottom / (kNorthEdge - kSouthEdge);
}

// The rule every conversion uses: to the nearest whole pixel, halves away from zero.
inline int toPixel(double exact) {
  return static_cast<int>(std::lround(exact));
}

inline int pixelColumn(double longitude) {
  return toPixel(exactColumn(longitude));
}
inline int pixelRow(double latitude) {
  return toPixel(exactRow(latitude));
}

}  // namespace weather::galeplot
