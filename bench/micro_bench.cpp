// Micro-benchmarks of the hot paths: the frame diff (an unchanged screen, one changed cell, a
// full repaint, a scroll, the map screen with a storm symbol moved), the forecast choice, and a
// print job's round trip through the journal (written and synced to the disk, then removed).
// Each frame benchmark also reports the bytes of one frame ("bytes").
//
//   micro_bench [Google Benchmark flags, e.g. --benchmark_filter=Render]
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "galeplot/graphics.h"
#include "galeplot/map_screen.h"
#include "printer/print_journal.h"
#include "shell/console.h"
#include "shell/scripted_device.h"
#include "skyjudge/forecast.h"
#include "skyjudge/observations.h"
#include "terminal/renderer.h"

namespace {

using weather::Renderer;
using weather::Screen;
using weather::TerminalDescription;

const TerminalDescription kCaps{.colours = 256};

// A busy text screen: 24 rows of 79 characters in four colour runs a row, and a prompt on the
// bottom row.
Screen textScreen() {
  Screen screen;
  const std::string words =
      "8=CUMULUS...puffy white, cottonlike with clearly defined outline and lower.  ";
  for (int row = 1; row <= Screen::kScrollRows; ++row) {
    screen.moveCursor(row, 1);
    for (int run = 0; run < 4; ++run) {
      screen.setColour(1 + (row + run) % 15, row % 3 == 0 ? 1 : 0);
      screen.printText(words.substr(static_cast<std::size_t>(20 * run), run == 3 ? 19 : 20));
    }
  }
  screen.setColour(14, 0);
  screen.moveCursor(25, 1);
  screen.printText("Press 1 to 5, or Q to leave: ");
  return screen;
}

void setBytes(benchmark::State& state, const std::string& frame) {
  state.counters["bytes"] = static_cast<double>(frame.size());
}

void BM_RenderUnchanged(benchmark::State& state) {
  const Screen screen = textScreen();
  Renderer renderer(kCaps);
  std::string frame;
  renderer.render(screen, frame);
  for (auto _ : state) {
    frame.clear();
    renderer.render(screen, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  setBytes(state, frame);
}
BENCHMARK(BM_RenderUnchanged);

void BM_RenderOneCell(benchmark::State& state) {
  Screen screen = textScreen();
  Renderer renderer(kCaps);
  std::string frame;
  renderer.render(screen, frame);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    screen.putCell(12, 40, flip ? '#' : '+');
    frame.clear();
    renderer.render(screen, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  setBytes(state, frame);
}
BENCHMARK(BM_RenderOneCell);

void BM_RenderFullRepaint(benchmark::State& state) {
  const Screen screen = textScreen();
  Renderer renderer(kCaps);
  std::string frame;
  for (auto _ : state) {
    renderer.invalidate();
    frame.clear();
    renderer.render(screen, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  setBytes(state, frame);
}
BENCHMARK(BM_RenderFullRepaint);

// One line printed on row 24 scrolls rows 1-24 by one: the frame is a region scroll and the
// rows that come in.
void BM_RenderScroll(benchmark::State& state) {
  Screen screen = textScreen();
  Renderer renderer(kCaps);
  std::string frame;
  renderer.render(screen, frame);
  int line = 0;
  for (auto _ : state) {
    screen.moveCursor(Screen::kScrollRows, 1);
    screen.setColour(10 + line % 6, 0);
    screen.printLine("Line " + std::to_string(++line) + " of the scrolling text, then the rest.");
    frame.clear();
    renderer.render(screen, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  setBytes(state, frame);
}
BENCHMARK(BM_RenderScroll);

// The map screen in braille, as galeplot shows it (with the map picture beside this program
// when the build made one), and the storm symbol moved from one position to another: the
// frame of a new position, the readout aside.
class MapScreen {
 public:
  MapScreen() : console_(device_, weather::DisplayMode::colour), graphics_(console_.screen()) {
    device_.type(" ");  // goes on past a missing map picture
    weather::galeplot::MapState state;
    weather::galeplot::showMapScreen(console_, graphics_, state, "ANDREW");
    symbol_ = state.symbolImage;
    graphics_.placeImage(from_[0], from_[1], symbol_);
  }
  const Screen& screen() const { return console_.screen(); }
  // Moves the symbol to the other position.
  void move() {
    graphics_.placeImage(from_[0], from_[1], symbol_);
    graphics_.placeImage(to_[0], to_[1], symbol_);
    std::swap(from_, to_);
  }

 private:
  // Symbol corners: the positions -80, 25 and -70, 20.
  std::array<float, 2> from_{-80.63f, 25.84f};
  std::array<float, 2> to_{-70.63f, 20.84f};
  weather::ScriptedDevice device_;
  weather::Console console_;
  weather::galeplot::Graphics graphics_;
  weather::galeplot::Image symbol_;
};

void BM_RenderMapSymbolMoved(benchmark::State& state) {
  MapScreen map;
  Renderer renderer(kCaps);
  std::string frame;
  renderer.render(map.screen(), frame);
  for (auto _ : state) {
    map.move();
    frame.clear();
    renderer.render(map.screen(), frame);
    benchmark::DoNotOptimize(frame.data());
  }
  setBytes(state, frame);
}
BENCHMARK(BM_RenderMapSymbolMoved);

void BM_RenderMapFullRepaint(benchmark::State& state) {
  MapScreen map;
  Renderer renderer(kCaps);
  std::string frame;
  for (auto _ : state) {
    renderer.invalidate();
    frame.clear();
    renderer.render(map.screen(), frame);
    benchmark::DoNotOptimize(frame.data());
  }
  setBytes(state, frame);
}
BENCHMARK(BM_RenderMapFullRepaint);

// Every wind direction, barometer trend and cloud type, over low, middle and high pressures,
// cool and warm, dry and muggy: 9 x 5 x 9 x 4 x 2 x 2 = 6480 observations, in every list of
// rules.
std::vector<weather::skyjudge::Observations> observationSet() {
  std::vector<weather::skyjudge::Observations> set;
  for (int wind = 1; wind <= 9; ++wind) {
    for (int trend = 1; trend <= 5; ++trend) {
      for (int cloud = 1; cloud <= 9; ++cloud) {
        for (float pressure : {29.5f, 29.8f, 30.1f, 30.7f}) {
          for (float temperature : {30.0f, 80.0f}) {
            for (float humidity : {40.0f, 80.0f}) {
              weather::skyjudge::Observations o;
              o.month = 7;
              o.day = 4;
              o.year = 1987;
              o.windDirection = static_cast<float>(wind);
              o.pressure = pressure;
              o.barometerTrend = static_cast<float>(trend);
              o.cloudType = static_cast<float>(cloud);
              o.humidity = humidity;
              o.temperature = temperature;
              set.push_back(o);
            }
          }
        }
      }
    }
  }
  return set;
}

void BM_ChooseForecast(benchmark::State& state) {
  const auto set = observationSet();
  for (auto _ : state) {
    for (const auto& observations : set) {
      auto forecast = weather::skyjudge::chooseForecast(observations);
      benchmark::DoNotOptimize(forecast);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(set.size()));
}
BENCHMARK(BM_ChooseForecast);

}  // namespace

// A chart on paper is about 5 KB. The time is wall time: most of it is the disk's sync.
void BM_JournalKeepAndForget(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "journal-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string chart(5000, '*');
  {
    weather::PrintJournal journal(folder);
    for (auto _ : state) {
      const std::optional<std::string> entry = journal.keep(chart);
      if (!entry) state.SkipWithError("the journal kept nothing");
      journal.forget(entry.value_or(""));
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_JournalKeepAndForget)->UseRealTime();

BENCHMARK_MAIN();
