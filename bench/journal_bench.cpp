// Figures of the print journal under starts that meet in it. A session ends with many jobs still
// held (no file could take them), then several starts move them at the same instant: how many
// jobs reach a fallback file twice, and how many none. And the real `weather` binary started
// with a FIFO named like a lock file in the journal: how soon its menu stands.
//
//   journal_bench [--jobs N] [--tries N] [--bin DIR]
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "printer/print_journal.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using weather::testing::PtyClock;
using weather::testing::PtyOptions;
using weather::testing::PtyTerminal;
using weather::testing::readFile;
using weather::testing::TempDir;
using namespace std::chrono_literals;

struct Settings {
  int jobs = 1500;
  int tries = 3;
  std::string binDir = WEATHER_BIN_DIR;
};

std::string jobText(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "JOB %06d\n", number);
  return text;
}

struct Outcome {
  int twice = 0;      // reached the fallback files more than once
  int lost = 0;       // reached no fallback file and is no longer in the journal
  int left = 0;       // still in the journal
  std::string split;  // how many each start moved, "a/b/..."
};

// One try: a session holds `jobs` jobs and ends; `starts` starts then recover them at once, each
// into a fallback file of its own.
Outcome raceOnce(const Settings& settings, int starts) {
  TempDir dir;
  const std::string journal = dir / "journal";
  {
    weather::PrintJournal held(journal);
    for (int number = 0; number < settings.jobs; ++number) {
      if (!held.keep(jobText(number))) {
        std::fprintf(stderr, "the journal would not keep job %d\n", number);
        std::exit(1);
      }
    }
  }
  int go[2];
  if (::pipe(go) != 0) std::exit(1);
  std::vector<pid_t> children;
  for (int start = 0; start < starts; ++start) {
    const pid_t child = ::fork();
    if (child < 0) std::exit(1);
    if (child == 0) {
      ::close(go[1]);
      char byte = 0;
      (void)!::read(go[0], &byte, 1);  // every start waits here until all are forked
      weather::recoverJournal(journal, {dir / ("printout-" + std::to_string(start) + ".txt")});
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (const pid_t child : children) ::waitpid(child, nullptr, 0);

  std::map<std::string, int> seen;
  Outcome outcome;
  for (int start = 0; start < starts; ++start) {
    std::istringstream lines(readFile(dir / ("printout-" + std::to_string(start) + ".txt")));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) ++seen[line + "\n"];
    outcome.split += (start > 0 ? "/" : "") + std::to_string(count);
  }
  for (const auto& entry : fs::directory_iterator(journal)) {
    outcome.left += entry.path().extension() == ".job";
  }
  for (int number = 0; number < settings.jobs; ++number) {
    const int count = seen[jobText(number)];
    outcome.twice += count > 1;
    outcome.lost += count == 0;
  }
  outcome.lost -= outcome.left;
  return outcome;
}

// From the start of `weather` to the end of its first frame, the menu's, with a FIFO named like
// a lock file in the journal (none when `fifoName` is empty); negative when no menu stood within
// `bound`.
double menuWithFifo(const Settings& settings, std::string_view fifoName,
                    std::chrono::milliseconds bound) {
  TempDir dir;
  fs::create_directories(dir / "home/.local/state/weather");
  if (!fifoName.empty()) {
    ::mkfifo((dir / "home/.local/state/weather/" + std::string(fifoName)).c_str(), 0600);
  }
  PtyOptions options;
  options.program = settings.binDir + "/weather";
  options.argv0 = "weather";
  options.directory = dir.path().string();
  options.environment = {{"WEATHER_DISPLAY_MODE", "C"},
                         {"WEATHER_PAUSE_STEP_US", "0"},
                         {"HOME", dir / "home"},
                         {"XDG_STATE_HOME", ""}};
  PtyTerminal terminal(options);
  if (!terminal.waitUntil([&] { return !terminal.frameEnds().empty(); }, bound)) return -1;
  const double took = std::chrono::duration<double, std::milli>(
                          terminal.arrival(terminal.frameEnds().front()) - terminal.started())
                          .count();
  terminal.send("q");
  terminal.waitForExit(10s);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--jobs") {
      settings.jobs = std::atoi(argv[i + 1]);
    } else if (flag == "--tries") {
      settings.tries = std::atoi(argv[i + 1]);
    } else if (flag == "--bin") {
      settings.binDir = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: journal_bench [--jobs N] [--tries N] [--bin DIR]\n");
      return 2;
    }
  }

  std::printf("%d held jobs, moved by starts at the same instant\n", settings.jobs);
  std::printf("%-8s %-6s %12s %8s %8s  %s\n", "starts", "try", "moved twice", "lost", "left",
              "moved by each start");
  for (const int starts : {2, 4}) {
    for (int attempt = 1; attempt <= settings.tries; ++attempt) {
      const Outcome outcome = raceOnce(settings, starts);
      std::printf("%-8d %-6d %12d %8d %8d  %s\n", starts, attempt, outcome.twice, outcome.lost,
                  outcome.left, outcome.split.c_str());
    }
  }

  std::printf("\nstart to the menu's first frame, a FIFO in the journal (bound 10 s)\n");
  for (const std::string_view name : {"", "x.lock", "x.lock.part", "x.job"}) {
    const std::string label = name.empty() ? "(no FIFO)" : std::string(name);
    std::vector<double> times;
    for (int attempt = 0; attempt < settings.tries; ++attempt) {
      times.push_back(menuWithFifo(settings, name, 10s));
    }
    std::sort(times.begin(), times.end());
    if (times.front() < 0) {
      std::printf("%-12s no menu within 10 s\n", label.c_str());
    } else {
      std::printf("%-12s median %.1f ms (min %.1f, max %.1f)\n", label.c_str(),
                  times[times.size() / 2], times.front(), times.back());
    }
  }
  return 0;
}
