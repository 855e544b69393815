// The map screen. The storm symbol is drawn once with arcs and captured; afterwards it is only
// ever placed by exclusive-or, so whether a symbol shows depends only on how often it was
// placed at its point.
#include "galeplot/map_screen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "shell/numbers.h"
#include "shell/program_flow.h"

namespace weather::galeplot {

namespace {

constexpr const char* kPictureName = "hur3.pic";

std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string folder(path, static_cast<std::size_t>(length));
  return folder.substr(0, folder.rfind('/'));
}

// Says on the text screen why the map is blank, until a key is pressed.
void reportMapProblem(Console& console, const std::string& problem) {
  console.moveCursor(15, 1);
  console.printLine(problem);
  console.printLine("The storm will be tracked over a blank map.  Press a key to go on.");
  waitForKey(console);
}

std::pair<float, float> cornerOf(const MapState& state, int position) {
  return {state.trackLongitude[position] - kCornerWest,
          state.trackLatitude[position] + kCornerNorth};
}

}  // namespace

std::vector<std::string> mapPictureCandidates() {
  std::vector<std::string> candidates{kPictureName};
  const std::string folder = executableFolder();
  if (!folder.empty()) {
    candidates.push_back(folder + "/" + kPictureName);
    candidates.push_back(folder + "/../share/weather/" + kPictureName);
  }
  return candidates;
}

ScreenPicture findMapPicture(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    // lstat, not access: a name that is there counts even when it leads nowhere.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) return readScreenPicture(path);
  }
  return {{}, std::string("The map picture ") + kPictureName + " was not found."};
}

Image buildStormSymbol(Graphics& graphics) {
  graphics.drawArc(100, 100, 5, 1, std::pair{1.5f, 3.2f});
  graphics.drawArc(96, 103, 5, 1, std::pair{4.6f, 5.9f});
  graphics.drawArc(98, 102, 2, 1);
  graphics.drawArc(98, 101, 2, 1);
  return graphics.captureImage(92, 96, 103, 106);
}

void showMapScreen(Console& console, Graphics& graphics, MapState& state, std::string_view name) {
  const ScreenPicture picture = findMapPicture(mapPictureCandidates());
  if (picture.problem) reportMapProblem(console, *picture.problem);
  graphics.setGraphicsMode();
  state.symbolImage = buildStormSymbol(graphics);
  graphics.setViewport(kMapViewport);
  graphics.clearViewport();
  graphics.setWorldWindow(kMapWindow);
  graphics.loadScreenImage(picture);
  console.moveCursor(20, 9);
  console.printText(name);
}

void placeStormSymbol(Console& console, Graphics& graphics, MapState& state) {
  const int n = state.currentPosition;
  const auto [longitude, latitude] = cornerOf(state, n);
  console.moveCursor(23, 3);
  console.printLine(
      formatUsing("###.## W    ##.## N    ", {state.trackLongitude[n], state.trackLatitude[n]}));
  graphics.placeImage(longitude, latitude, state.symbolImage);
  if (n != 1) graphics.placeImage(state.lastCorner[0], state.lastCorner[1], state.symbolImage);
  state.lastCorner[0] = longitude;
  state.lastCorner[1] = latitude;
}

void projectTrack(Graphics& graphics, const MapState& state) {
  const int n = state.currentPosition;
  for (int j = 1; j <= n; ++j) {
    const auto [longitude, latitude] = cornerOf(state, j);
    graphics.placeImage(longitude, latitude, state.symbolImage);
  }
  const auto [longitude, latitude] = cornerOf(state, n);
  graphics.placeImage(longitude, latitude, state.symbolImage);
}

}  // namespace weather::galeplot
