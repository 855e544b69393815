// What a large paste costs the real `weather` binary in a pseudo-terminal, in two places: into
// an entry (galeplot's storm name, which holds 255 characters and refuses the rest), and while a
// program pauses and takes no keys (quickcast's title). For each size: the time until the program
// has worked through the paste, its CPU time, its peak resident memory and the bells it wrote.
//
//   paste_bench [--sizes MiB,MiB,...] [--bin DIR]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace {

using weather::testing::PtyClock;
using weather::testing::PtyOptions;
using weather::testing::PtyTerminal;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kWait = 10s;
// Long enough for a build that answers every refused key on its own.
constexpr std::chrono::milliseconds kPasteWait = 600s;
// The harness gives each send ten seconds; the paste goes in pieces of this size.
constexpr std::size_t kPiece = 64 * 1024;

struct Settings {
  std::vector<int> sizesMiB = {2, 4};
  std::string binDir = WEATHER_BIN_DIR;
};

PtyOptions session(const Settings& settings, std::string_view argv0, std::string_view stepUs) {
  PtyOptions options;
  options.program = settings.binDir + "/" + std::string(argv0);
  options.argv0 = std::string(argv0);
  options.environment = {{"WEATHER_DISPLAY_MODE", "C"},
                         {"WEATHER_PAUSE_STEP_US", std::string(stepUs)}};
  return options;
}

void must(bool held, const PtyTerminal& terminal, std::string_view what) {
  if (!held) {
    throw std::runtime_error(std::string(what) + " did not happen:\n" + terminal.describe());
  }
}

// Text as a paste brings it: letters and blanks, no line end.
std::string pasteOf(std::size_t bytes) {
  const std::string_view words = "the storm turned north over warm water ";
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) text += words.substr(0, std::min(words.size(), bytes - text.size()));
  return text;
}

void sendInPieces(PtyTerminal& terminal, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += kPiece) terminal.send(text.substr(at, kPiece));
}

struct Result {
  std::string what;
  int sizeMiB;
  double ms;
  double cpuMs;
  double peakMiB;
  long bells;
};

long bellsSince(const PtyTerminal& terminal, std::size_t offset) {
  const std::string& output = terminal.output();
  return std::count(output.begin() + static_cast<std::ptrdiff_t>(offset), output.end(), '\a');
}

Result measure(PtyTerminal& terminal, std::string_view what, int sizeMiB,
               const std::function<void()>& paste) {
  const long long cpuBefore = terminal.cpuNanoseconds();
  const std::size_t outputBefore = terminal.bytesReceived();
  const auto start = PtyClock::now();
  paste();
  const auto end = PtyClock::now();
  return {std::string(what),
          sizeMiB,
          std::chrono::duration<double, std::milli>(end - start).count(),
          (terminal.cpuNanoseconds() - cpuBefore) / 1e6,
          terminal.peakResidentKiB() / 1024.0,
          bellsSince(terminal, outputBefore)};
}

// The paste and Enter into the storm's name; done when the next prompt stands.
Result pasteIntoEntry(const Settings& settings, int sizeMiB) {
  PtyTerminal terminal(session(settings, "galeplot", "0"));
  must(terminal.waitForText("Name of hurricane:", kWait), terminal, "the name prompt");
  const std::string text = pasteOf(static_cast<std::size_t>(sizeMiB) << 20);
  Result result = measure(terminal, "into an entry", sizeMiB, [&] {
    sendInPieces(terminal, text);
    terminal.send("\r");
    must(terminal.waitForText("ENTER current longitude", kPasteWait), terminal, "the next prompt");
  });
  terminal.signal(SIGTERM);
  terminal.waitForExit(kWait);
  return result;
}

// The paste during the title's pause of 999 one-second steps; done when the last piece is
// taken, and the program has had half a second to read what the terminal still held.
Result pasteDuringPause(const Settings& settings, int sizeMiB) {
  PtyTerminal terminal(session(settings, "quickcast", "1000000"));
  must(terminal.waitForText("PEBBLEWICK", kWait), terminal, "the title");
  const std::string text = pasteOf(static_cast<std::size_t>(sizeMiB) << 20);
  Result result =
      measure(terminal, "during a pause", sizeMiB, [&] { sendInPieces(terminal, text); });
  terminal.drain(500ms);
  result.peakMiB = terminal.peakResidentKiB() / 1024.0;
  result.bells = bellsSince(terminal, 0);
  terminal.signal(SIGTERM);
  terminal.waitForExit(kWait);
  return result;
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--sizes MiB,MiB,...] [--bin DIR]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return usage(argv[0]);
    const std::string value = argv[++i];
    if (flag == "--sizes") {
      settings.sizesMiB.clear();
      for (std::size_t at = 0; at < value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        settings.sizesMiB.push_back(std::atoi(value.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
    } else if (flag == "--bin") {
      settings.binDir = value;
    } else {
      return usage(argv[0]);
    }
  }
  if (settings.sizesMiB.empty() || std::any_of(settings.sizesMiB.begin(), settings.sizesMiB.end(),
                                               [](int size) { return size < 1 || size > 64; })) {
    return usage(argv[0]);
  }

  std::printf("paste_bench: %s/weather, 80 x 25\n\n", settings.binDir.c_str());
  std::printf("%-16s %8s %12s %12s %14s %10s\n", "paste", "MiB", "time ms", "CPU ms",
              "peak RSS MiB", "bells");
  try {
    auto print = [](const Result& r) {
      std::printf("%-16s %8d %12.1f %12.1f %14.1f %10ld\n", r.what.c_str(), r.sizeMiB, r.ms,
                  r.cpuMs, r.peakMiB, r.bells);
      std::fflush(stdout);
    };
    for (int size : settings.sizesMiB) print(pasteIntoEntry(settings, size));
    for (int size : settings.sizesMiB) print(pasteDuringPause(settings, size));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "paste_bench: %s\n", error.what());
    return 1;
  }
  std::printf(
      "\ntime: from the first byte sent until the next prompt stands (entry), or until the\n"
      "last byte is taken (pause); CPU and peak resident memory (VmHWM) of the program alone.\n");
  return 0;
}
