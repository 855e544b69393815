// Prints the wind-chill chart through the real `weather` binary, started as `coldchart` in a
// pseudo-terminal: "p" at the device question, "n" at the again question, "q" in the menu. With
// a scheduler's spool folder and a paper folder named, it also watches for the job and prints how
// long it took from the print key to the job in the spooler and to the paper copy. After the
// suite ends, the rows of the normal screen are printed, so the caller sees what the suite said.
//
//   print_session BIN_DIR [--spool DIR] [--paper DIR] [--printer-file FILE]
//
// The suite's environment is this program's (LPDEST, CUPS_SERVER, PATH, HOME), with colour mode
// and instant pauses. Exits 0 when the dialogue went as expected and the suite ended with 0.
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using weather::testing::PtyClock;
using weather::testing::PtyOptions;
using weather::testing::PtyTerminal;

constexpr auto kWait = 20s;
constexpr std::string_view kDeviceQuestion = "DO YOU WANT IT ON THE SCREEN OR PRINTER (S/P)";
constexpr std::string_view kAgainQuestion = "DO YOU WANT TO DO IT AGAIN (Y/N)";
constexpr std::string_view kMenuPrompt = "Press 1 to 5, or Q to leave:";

// Whether `dir` holds a file whose name starts with `prefix` and ends with `suffix`.
bool holds(const std::string& dir, std::string_view prefix, std::string_view suffix) {
  DIR* folder = ::opendir(dir.c_str());
  if (folder == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(prefix) && name.ends_with(suffix)) found = true;
  }
  ::closedir(folder);
  return found;
}

double millisecondsSince(PtyClock::time_point start, PtyClock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

int fail(const PtyTerminal& terminal, const char* what) {
  std::fprintf(stderr, "print_session: %s\n%s\n", what, terminal.describe().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: print_session BIN_DIR [--spool DIR] [--paper DIR] "
                 "[--printer-file FILE]\n");
    return 2;
  }
  PtyOptions options;
  options.program = std::string(argv[1]) + "/coldchart";
  options.argv0 = "coldchart";
  options.environment = {{"WEATHER_DISPLAY_MODE", "C"}, {"WEATHER_PAUSE_STEP_US", "0"}};
  // Wide, so that what the suite says at its end stands on one row, paths and all.
  options.columns = 250;
  std::string spool;
  std::string paper;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--spool") spool = argv[i + 1];
    if (flag == "--paper") paper = argv[i + 1];
    if (flag == "--printer-file") options.environment.emplace_back("WEATHER_PRINTER", argv[i + 1]);
  }

  PtyTerminal terminal(options);
  if (!terminal.waitForText(kDeviceQuestion, kWait)) return fail(terminal, "no device question");
  const PtyClock::time_point key = PtyClock::now();
  terminal.send("p");

  if (!spool.empty() || !paper.empty()) {
    // The scheduler keeps a job's data as d<job>-<file> in its spool folder; the paper backend
    // renames its copy to job-<id>.txt once the copy is whole.
    std::optional<PtyClock::time_point> spooled;
    std::optional<PtyClock::time_point> printed;
    const PtyClock::time_point end = key + kWait;
    while ((!spooled || !printed) && PtyClock::now() < end) {
      terminal.drain(1ms);
      if (!spooled && (spool.empty() || holds(spool, "d", ""))) spooled = PtyClock::now();
      if (!printed && (paper.empty() || holds(paper, "job-", ".txt"))) printed = PtyClock::now();
    }
    if (!spooled || !printed) return fail(terminal, "the job did not reach the spooler");
    if (!spool.empty()) {
      std::printf("print key to the job in the spooler: %.1f ms\n",
                  millisecondsSince(key, *spooled));
    }
    if (!paper.empty()) {
      std::printf("print key to the paper copy written: %.1f ms\n",
                  millisecondsSince(key, *printed));
    }
  }

  if (!terminal.waitForText(kAgainQuestion, kWait)) return fail(terminal, "no again question");
  terminal.send("n");
  if (!terminal.waitForText(kMenuPrompt, kWait)) return fail(terminal, "no menu");
  terminal.send("q");
  // The suite may wait for lp up to its bound before it ends.
  if (!terminal.waitForExit(kWait)) return fail(terminal, "the suite did not end");
  for (int row = 1; row <= terminal.screen().rows; ++row) {
    const std::string text = terminal.rowText(row);
    if (!text.empty()) std::printf("screen| %s\n", text.c_str());
  }
  if (!terminal.exit().exited || terminal.exit().code != 0) {
    return fail(terminal, ("the suite " + terminal.exit().describe()).c_str());
  }
  return 0;
}
