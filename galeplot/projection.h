// The one conversion from a world point to a pixel, shared by the graphics services (the storm
// symbol) and the map picture tool, so a storm entered at a place sits on it. A world window is
// mapped onto a viewport; each coordinate is taken to the nearest whole pixel.
//
// The map's world window is longitude -99 to -40 over pixel columns 0-639 and latitude 35 down
// to 5 over pixel rows 0-191 (the rows below hold the storm's name and the readout).
#pragma once

#include <cmath>

namespace weather::galeplot {

// A pixel rectangle, corners included.
struct PixelRect {
  int left, top, right, bottom;
};

// The world coordinates at a viewport's left, bottom, right and top edges.
struct WorldWindow {
  float left, bottom, right, top;
};

inline constexpr float kWestEdge = -99.0f;
inline constexpr float kEastEdge = -40.0f;
inline constexpr float kSouthEdge = 5.0f;
inline constexpr float kNorthEdge = 35.0f;
inline constexpr int kViewportRight = 639;
inline constexpr int kViewportBottom = 191;

// The map's viewport and the world window mapped onto it.
inline constexpr PixelRect kMapViewport{0, 0, kViewportRight, kViewportBottom};
inline constexpr WorldWindow kMapWindow{kWestEdge, kSouthEdge, kEastEdge, kNorthEdge};

// A storm symbol's top-left corner lies this far west and north of its position, which puts
// the symbol's eye on the position.
inline constexpr float kCornerWest = 0.630011f;
inline constexpr float kCornerNorth = 0.840045f;

// The exact (fractional) pixel column and row of a world point, the window mapped onto the
// viewport: (x - left) * width / span from the viewport's edge.
inline double exactColumn(double x, const WorldWindow& window, const PixelRect& viewport) {
  return viewport.left + (x - window.left) * (viewport.right - viewport.left) /
                             (static_cast<double>(window.right) - window.left);
}
inline double exactRow(double y, const WorldWindow& window, const PixelRect& viewport) {
  return viewport.top + (static_cast<double>(window.top) - y) * (viewport.bottom - viewport.top) /
                            (static_cast<double>(window.top) - window.bottom);
}

// The same on the map.
inline double exactColumn(double longitude) {
  return exactColumn(longitude, kMapWindow, kMapViewport);
}
inline double exactRow(double latitude) {
  return exactRow(latitude, kMapWindow, kMapViewport);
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
