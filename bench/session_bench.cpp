// Figures of whole sessions of the real `weather` binary in a pseudo-terminal: how soon the
// first screen stands, how soon a chosen program shows, how many bytes a screen costs, the CPU
// an idle suite uses and the memory a session needs. Each figure is the median of N runs.
//
//   session_bench [--runs N] [--idle-seconds S] [--bin DIR]
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace {

using weather::testing::PtyClock;
using weather::testing::PtyOptions;
using weather::testing::PtyTerminal;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kWait = 10s;
constexpr std::string_view kMenuPrompt = "Press 1 to 5, or Q to leave:";
constexpr std::string_view kContinuePrompt = "<Press ENTER to Continue>";

struct Settings {
  int runs = 20;
  int idleSeconds = 10;
  std::string binDir = WEATHER_BIN_DIR;
};

PtyOptions session(const Settings& settings, std::string_view argv0) {
  PtyOptions options;
  options.program = settings.binDir + "/" + std::string(argv0);
  options.argv0 = std::string(argv0);
  options.environment = {{"WEATHER_DISPLAY_MODE", "C"}, {"WEATHER_PAUSE_STEP_US", "0"}};
  return options;
}

void must(bool held, const PtyTerminal& terminal, std::string_view what) {
  if (!held) {
    throw std::runtime_error(std::string(what) + " did not happen:\n" + terminal.describe());
  }
}

double milliseconds(PtyClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double cpuMilliseconds(const rusage& usage) {
  auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The first frame that ends after `offset` and whose bytes hold `text`; 0 when none does.
std::size_t frameEndAfter(const PtyTerminal& terminal, std::size_t offset, std::string_view text) {
  std::size_t begin = offset;
  for (std::size_t end : terminal.frameEnds()) {
    if (end <= offset) continue;
    if (terminal.output().substr(begin, end - begin).find(text) != std::string::npos) return end;
    begin = end;
  }
  return 0;
}

void leaveFromMenu(PtyTerminal& terminal) {
  must(terminal.waitForText(kMenuPrompt, kWait), terminal, "the menu");
  terminal.send("q");
  must(terminal.waitForExit(kWait), terminal, "the end of the suite");
  must(terminal.exit().exited && terminal.exit().code == 0, terminal, "a clean exit");
}

struct Figure {
  std::string name;
  std::string unit;
  std::vector<double> values;
};

// Start to the first byte and to the end of the first frame, the menu's; and the CPU of a
// session that leaves the menu at once, the baseline of the idle figure.
void measureStart(const Settings& settings, Figure& firstByte, Figure& firstFrame,
                  Figure& menuBytes, Figure& cpuAtOnce) {
  PtyTerminal terminal(session(settings, "weather"));
  must(terminal.waitUntil([&] { return !terminal.frameEnds().empty(); }, kWait), terminal,
       "the first frame");
  firstByte.values.push_back(milliseconds(terminal.arrival(1) - terminal.started()));
  const std::size_t firstEnd = terminal.frameEnds().front();
  firstFrame.values.push_back(milliseconds(terminal.arrival(firstEnd) - terminal.started()));
  menuBytes.values.push_back(static_cast<double>(firstEnd));
  leaveFromMenu(terminal);
  cpuAtOnce.values.push_back(cpuMilliseconds(terminal.exit().usage));
}

// From the key "5" at the menu to the end of quickcast's first frame.
void measureChoice(const Settings& settings, Figure& choiceToFrame) {
  PtyTerminal terminal(session(settings, "weather"));
  must(terminal.waitForText(kMenuPrompt, kWait), terminal, "the menu");
  terminal.mark();
  const auto typed = PtyClock::now();
  terminal.send("5");
  std::size_t end = 0;
  must(terminal.waitUntil(
           [&] { return (end = frameEndAfter(terminal, terminal.markedAt(), "PEBBLEWICK")) != 0; },
           kWait),
       terminal, "quickcast's first frame");
  choiceToFrame.values.push_back(milliseconds(terminal.arrival(end) - typed));
  terminal.signal(SIGTERM);
  must(terminal.waitForExit(kWait), terminal, "the end after SIGTERM");
}

// The outlook screen: every byte from the last answer to the continue prompt, against the
// characters the screen then shows. The whole session's peak memory comes with it.
void measureQuickcast(const Settings& settings, Figure& outlookBytes, Figure& outlookFrames,
                      Figure& outlookCharacters, Figure& peakMemory, Figure& maxRss) {
  PtyTerminal terminal(session(settings, "quickcast"));
  must(terminal.waitForText(kContinuePrompt, kWait), terminal, "the title");
  terminal.send("\r");
  for (std::string_view question : {"IS THE SUN SHINING", "LOOK LIKE STAYING", "IS THERE A WIND",
                                    "IS IT GETTING STRONGER", "DOES IT LOOK LIKE RAINING"}) {
    must(terminal.waitForText(question, kWait), terminal, question);
    terminal.send("Y");
  }
  must(terminal.waitForText("CAN YOU HEAR THUNDER", kWait), terminal, "the last question");
  terminal.mark();
  const std::size_t framesBefore = terminal.frameEnds().size();
  terminal.send("Y");
  must(terminal.waitUntil(
           [&] {
             return terminal.rowText(4).find("THE OUTLOOK") != std::string::npos &&
                    terminal.screen().contains(kContinuePrompt);
           },
           kWait),
       terminal, "the outlook");
  outlookBytes.values.push_back(static_cast<double>(terminal.bytesSinceMark()));
  outlookFrames.values.push_back(static_cast<double>(terminal.frameEnds().size() - framesBefore));
  const auto screen = terminal.screen();
  double shown = 0;
  for (const auto& cell : screen.cells) shown += cell.blank() ? 0 : 1;
  outlookCharacters.values.push_back(shown);

  terminal.send("\r");
  must(terminal.waitForText("MAY THE FORCE", kWait), terminal, "the report");
  terminal.send("\r");
  // The session's peak, read at the menu it ends in; leaving adds nothing to it.
  must(terminal.waitForText(kMenuPrompt, kWait), terminal, "the menu");
  peakMemory.values.push_back(static_cast<double>(terminal.peakResidentKiB()));
  leaveFromMenu(terminal);
  maxRss.values.push_back(static_cast<double>(terminal.exit().usage.ru_maxrss));
}

// All runs wait at the menu side by side: a suite waiting for a key writes nothing, so the
// sessions need no attention meanwhile, and CPU time is counted per process.
// The wait alone is measured with the scheduler's count of the program's CPU time, read as the
// wait begins and as it ends; the session's whole CPU time comes from wait4.
void measureIdle(const Settings& settings, Figure& cpuSession, Figure& cpuWait) {
  std::vector<std::unique_ptr<PtyTerminal>> sessions;
  for (int run = 0; run < settings.runs; ++run) {
    sessions.push_back(std::make_unique<PtyTerminal>(session(settings, "weather")));
    must(sessions.back()->waitForText(kMenuPrompt, kWait), *sessions.back(), "the menu");
  }
  std::vector<long long> before;
  for (const auto& terminal : sessions) before.push_back(terminal->cpuNanoseconds());
  std::this_thread::sleep_for(std::chrono::seconds(settings.idleSeconds));
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const long long after = sessions[i]->cpuNanoseconds();
    if (before[i] >= 0 && after >= 0) cpuWait.values.push_back((after - before[i]) / 1e3);
    leaveFromMenu(*sessions[i]);
    cpuSession.values.push_back(cpuMilliseconds(sessions[i]->exit().usage));
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printTable(const std::vector<const Figure*>& figures) {
  std::printf("%-58s %10s %10s %10s  %s\n", "figure", "median", "min", "max", "unit");
  std::printf("%s\n", std::string(100, '-').c_str());
  for (const Figure* figure : figures) {
    if (figure->values.empty()) {
      std::printf("%-58s %10s %10s %10s  %s\n", figure->name.c_str(), "n/a", "n/a", "n/a",
                  figure->unit.c_str());
      continue;
    }
    const auto [low, high] = std::minmax_element(figure->values.begin(), figure->values.end());
    std::printf("%-58s %10.2f %10.2f %10.2f  %s\n", figure->name.c_str(), median(figure->values),
                *low, *high, figure->unit.c_str());
  }
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--runs N] [--idle-seconds S] [--bin DIR]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") return usage(argv[0]);
    if (i + 1 >= argc) return usage(argv[0]);
    const char* value = argv[++i];
    if (flag == "--runs") {
      settings.runs = std::atoi(value);
    } else if (flag == "--idle-seconds") {
      settings.idleSeconds = std::atoi(value);
    } else if (flag == "--bin") {
      settings.binDir = value;
    } else {
      return usage(argv[0]);
    }
  }
  if (settings.runs < 1 || settings.idleSeconds < 0) return usage(argv[0]);

  Figure firstByte{"start to first byte (menu)", "ms", {}};
  Figure firstFrame{"start to end of first frame (menu)", "ms", {}};
  Figure menuBytes{"bytes up to the end of the first menu frame", "bytes", {}};
  Figure choice{"key \"5\" to end of quickcast's first frame", "ms", {}};
  Figure outlookBytes{"outlook: bytes from last answer to continue prompt", "bytes", {}};
  Figure outlookFrames{"outlook: frames from last answer to continue prompt", "frames", {}};
  Figure outlookCharacters{"outlook: characters shown (non-blank cells)", "cells", {}};
  Figure cpuAtOnce{"CPU (user+sys), menu session left at once", "ms", {}};
  Figure cpuIdle{"CPU (user+sys), menu session waiting " + std::to_string(settings.idleSeconds) +
                     " s for a key",
                 "ms",
                 {}};
  Figure cpuWait{"  of which the " + std::to_string(settings.idleSeconds) +
                     " s wait alone (/proc/<pid>/schedstat)",
                 "us",
                 {}};
  Figure peakMemory{"peak resident memory, whole quickcast session (VmHWM)", "KiB", {}};
  Figure maxRss{"  the same from wait4 ru_maxrss (counts the launcher too)", "KiB", {}};

  std::printf("session_bench: %s/weather, %d runs a figure, WEATHER_PAUSE_STEP_US=0, 80 x 25\n\n",
              settings.binDir.c_str(), settings.runs);
  try {
    for (int run = 0; run < settings.runs; ++run) {
      measureStart(settings, firstByte, firstFrame, menuBytes, cpuAtOnce);
      measureChoice(settings, choice);
      measureQuickcast(settings, outlookBytes, outlookFrames, outlookCharacters, peakMemory,
                       maxRss);
    }
    measureIdle(settings, cpuIdle, cpuWait);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "session_bench: %s\n", error.what());
    return 1;
  }

  Figure bytesPerCharacter{"outlook: bytes per character shown (medians)", "bytes", {}};
  bytesPerCharacter.values.push_back(median(outlookBytes.values) /
                                     median(outlookCharacters.values));
  printTable({&firstByte, &firstFrame, &menuBytes, &choice, &outlookBytes, &outlookFrames,
              &outlookCharacters, &bytesPerCharacter, &cpuAtOnce, &cpuIdle, &cpuWait, &peakMemory,
              &maxRss});
  std::printf("\nThe idle sessions wait side by side; CPU time is counted per process.\n");
  return 0;
}
