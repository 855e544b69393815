// Bytes per screen: one session through the menu and all five programs, first with the real
// `weather` binary in a pseudo-terminal, then replayed from the screen model through our frame
// diff and through curses.
//
// For each main screen it prints
//  - ours: the bytes the binary wrote from the key that leads to the screen until the screen
//    stands complete (the program waits for the next key);
//  - the lower bound for that screen: the cells whose look the screen changes, counted as what
//    any terminal needs for them at the least, namely the UTF-8 bytes of every non-blank one
//    (blanks are free: an erase could bring them), one colour change for each run of equal
//    colours among them in reading order (the shortest SGR that changes what differs from the
//    run before), and one cursor move for each row they are on (the shortest CUP to the row's
//    first one);
//  - curses: the bytes curses writes for the same frames, drawn cell by cell from the same
//    model (bench/curses_view.h).
// The replay runs the programs in this process on a recording device with the very keys the
// binary was sent, so it shows the same frames in the same order; the bytes our renderer gives
// for them are checked against the ones the binary wrote. Both sides' bytes are also read back
// through a terminal emulator (libvterm) after every frame, to check that curses shows the same
// picture as ours; the figures mean nothing where it does not. Every figure is a byte count of
// one deterministic session, so one run gives it.
//
//   screens_bench [--bin DIR] [--markdown]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/curses_view.h"
#include "menu/programs.h"
#include "shell/console.h"
#include "shell/cp437.h"
#include "shell/program_flow.h"
#include "terminal/renderer.h"
#include "terminal/terminfo.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/vterm_screen.h"

namespace {

using weather::Key;
using weather::Screen;
using weather::testing::PtyOptions;
using weather::testing::PtyTerminal;
using weather::testing::TermCell;
using weather::testing::TermScreen;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kWait = 10s;
constexpr std::string_view kMenuPrompt = "Press 1 to 5, or Q to leave:";
constexpr std::string_view kContinuePrompt = "<Press ENTER to Continue>";

using ScreenTest = std::function<bool(const TermScreen&)>;

ScreenTest shows(std::string_view text) {
  return [text](const TermScreen& screen) { return screen.contains(text); };
}
ScreenTest rowShows(int row, std::string_view text) {
  return [row, text](const TermScreen& screen) {
    return screen.rowText(row).find(text) != std::string::npos;
  };
}
ScreenTest both(ScreenTest a, ScreenTest b) {
  return [a, b](const TermScreen& screen) { return a(screen) && b(screen); };
}
// For a step right after one that waited for the program to stand still.
ScreenTest now() {
  return [](const TermScreen&) { return true; };
}

// One step of the session: what stands on the screen before the keys are typed, the keys, and,
// for a measured screen, its name and what shows once it is complete.
struct Step {
  ScreenTest ready;
  std::string keys;
  // Typed one key at a time, each echoed by line entry in a frame of its own that the step
  // waits for; other steps send their keys at once, as one read.
  bool echoed = false;
  std::string name;  // non-empty: the last key leads to a measured screen
  ScreenTest complete;
};

Step typed(ScreenTest ready, std::string keys) {
  return Step{std::move(ready), std::move(keys), false, {}, {}};
}
Step echoed(ScreenTest ready, std::string keys) {
  return Step{std::move(ready), std::move(keys), true, {}, {}};
}
Step measured(ScreenTest ready, std::string key, std::string name, ScreenTest complete) {
  return Step{std::move(ready), std::move(key), false, std::move(name), std::move(complete)};
}

// From the menu through every program and out: quickcast answered with six yeses (as in the
// session benchmark), skyjudge with one forecast, both charts on the screen, and galeplot with
// its first two positions.
std::vector<Step> sessionScript() {
  return {
      typed(shows(kMenuPrompt), "5"),
      typed(shows(kContinuePrompt), "\r"),
      typed(shows("IS THE SUN SHINING"), "Y"),
      typed(shows("LOOK LIKE STAYING"), "Y"),
      typed(shows("IS THERE A WIND"), "Y"),
      typed(shows("IS IT GETTING STRONGER"), "Y"),
      typed(shows("DOES IT LOOK LIKE RAINING"), "Y"),
      measured(shows("CAN YOU HEAR THUNDER"), "Y", "quickcast outlook",
               both(rowShows(4, "THE OUTLOOK"), shows(kContinuePrompt))),
      typed(now(), "\r"),
      typed(shows("MAY THE FORCE"), "\r"),

      measured(shows(kMenuPrompt), "1", "skyjudge title",
               rowShows(23, "Press space bar to continue")),
      typed(now(), " "),
      typed(shows("Enter month (use number from 1-12)?"), "7\r"),
      typed(shows("Enter Day (use number from 1-31)?"), "4\r"),
      typed(shows("Enter Year (as in 1987)?"), "1987\r"),
      typed(shows("NOW ENTER A NUMBER FROM 1 TO 9?"), "7\r"),
      typed(shows("(ex. 29.95) ?"), "30.1\r"),
      typed(shows("5=Slowly Falling"), "1\r"),
      typed(shows("9=NO CLOUDS IN SKY"), "8\r"),
      typed(shows("Input Humidity (ex. 50 for 50% humidity)?"), "50\r"),
      echoed(shows("Input Temperature in Faharenheit (ex. 63 = 63 deg. F)?"), "60"),
      measured(now(), "\r", "skyjudge forecast", shows("OR ENTER A 'Q' TO Quit")),
      typed(now(), "q\r"),

      measured(shows(kMenuPrompt), "2", "coldchart title", shows("ON THE SCREEN OR PRINTER")),
      measured(now(), "S", "coldchart chart", shows("DO YOU WANT TO DO IT AGAIN")),
      typed(now(), "N"),
      typed(shows(kMenuPrompt), "3"),
      measured(shows("ON THE SCREEN OR PRINTER"), "S", "hotchart chart",
               shows("DO YOU WANT TO DO IT AGAIN")),
      typed(now(), "N"),

      typed(shows(kMenuPrompt), "4"),
      typed(shows("Name of hurricane:"), "ANDREW\r"),
      typed(shows("ENTER current longitude"), "-80\r"),
      echoed(shows("ENTER current latitude"), "25"),
      measured(now(), "\r", "galeplot map screen", rowShows(25, "ENTER new longitude")),
      typed(now(), "-70\r"),
      echoed(rowShows(25, "ENTER new latitude"), "20"),
      measured(now(), "\r", "galeplot symbol placement", rowShows(25, "ENTER  1 for new location")),
      typed(now(), "3"),
      typed(shows(kMenuPrompt), "q"),
  };
}

// ---------------------------------------------------------------------------------------------
// The lower bound of a screen.

int digits(int value) {
  return static_cast<int>(std::to_string(value).size());
}
// ESC [ row ; column H, with what is 1 left out.
std::size_t cursorMoveBytes(int row, int column) {
  if (row == 1 && column == 1) return 3;
  if (column == 1) return static_cast<std::size_t>(3 + digits(row));
  return static_cast<std::size_t>(4 + digits(row) + digits(column));
}
int foregroundCode(int ansi) {
  return ansi < 0 ? 39 : ansi < 8 ? 30 + ansi : 90 + ansi - 8;
}
int backgroundCode(int ansi) {
  return ansi < 0 ? 49 : ansi < 8 ? 40 + ansi : 100 + ansi - 8;
}
using Colours = std::pair<int, int>;  // ANSI foreground and background, -1 the default
// ESC [ codes m, with only the codes of what changes.
std::size_t colourChangeBytes(std::optional<Colours> from, Colours to) {
  const bool fg = !from || from->first != to.first, bg = !from || from->second != to.second;
  std::size_t bytes = 3;
  if (fg) bytes += static_cast<std::size_t>(digits(foregroundCode(to.first)));
  if (bg) bytes += static_cast<std::size_t>(digits(backgroundCode(to.second)));
  if (fg && bg) bytes += 1;
  return bytes;
}

struct Bound {
  std::size_t characters = 0, colourChanges = 0, cursorMoves = 0;
  int cells = 0, runs = 0, rows = 0;
  std::size_t bytes() const { return characters + colourChanges + cursorMoves; }
};

Bound lowerBound(const TermScreen& before, const TermScreen& after) {
  Bound bound;
  std::optional<Colours> run;
  for (int row = 1; row <= after.rows; ++row) {
    bool rowWritten = false;
    for (int column = 1; column <= after.columns; ++column) {
      const TermCell& cell = after.at(row, column);
      if (cell == before.at(row, column) || cell.blank()) continue;
      ++bound.cells;
      bound.characters += cell.text.size();
      if (!rowWritten) {
        rowWritten = true;
        ++bound.rows;
        bound.cursorMoves += cursorMoveBytes(row, column);
      }
      const Colours colours{cell.fg, cell.bg};
      if (run != colours) {
        ++bound.runs;
        bound.colourChanges += colourChangeBytes(run, colours);
        run = colours;
      }
    }
  }
  return bound;
}

// ---------------------------------------------------------------------------------------------
// The session on the real binary.

struct Measured {
  std::string name;
  std::size_t bytes = 0;  // what the binary wrote for the screen
  int frames = 0;
  Bound bound;
};

struct TerminalRun {
  std::vector<Measured> screens;
  std::size_t sessionBytes = 0;  // everything the binary wrote, start and end included
  int sessionFrames = 0;
};

void must(bool held, const PtyTerminal& terminal, std::string_view what) {
  if (!held) {
    throw std::runtime_error("waiting for " + std::string(what) + ":\n" + terminal.describe());
  }
}

TerminalRun runOnTerminal(const std::string& binDir, const std::vector<Step>& script) {
  PtyOptions options;
  options.program = binDir + "/weather";
  options.argv0 = "weather";
  // The map in braille, the view the character-cell figures are about; the pixel views have
  // their own figures (pixels_bytes).
  options.environment = {{"WEATHER_DISPLAY_MODE", "C"},
                         {"WEATHER_PAUSE_STEP_US", "0"},
                         {"WEATHER_PRINTER", "/dev/null"},
                         {"WEATHER_GRAPHICS", "braille"}};
  PtyTerminal terminal(options);
  TerminalRun run;
  for (const Step& step : script) {
    const std::string what =
        step.name.empty() ? "the screen before \"" + step.keys + "\"" : step.name;
    must(terminal.waitUntil([&] { return step.ready(terminal.screen()); }, kWait), terminal, what);
    if (step.name.empty() && step.echoed) {
      for (const char key : step.keys) {
        const std::size_t framesBefore = terminal.frameEnds().size();
        terminal.send(std::string(1, key));
        must(terminal.waitUntil([&] { return terminal.frameEnds().size() > framesBefore; }, kWait),
             terminal, "the echo of \"" + std::string(1, key) + "\"");
      }
      continue;
    }
    if (step.name.empty()) {
      terminal.send(step.keys);
      continue;
    }
    const TermScreen before = terminal.screen();
    const std::size_t framesBefore = terminal.frameEnds().size();
    terminal.mark();
    terminal.send(step.keys);
    must(terminal.waitUntil([&] { return step.complete(terminal.screen()); }, kWait), terminal,
         step.name);
    run.screens.push_back(Measured{step.name, terminal.bytesSinceMark(),
                                   static_cast<int>(terminal.frameEnds().size() - framesBefore),
                                   lowerBound(before, terminal.screen())});
  }
  must(terminal.waitForExit(kWait), terminal, "the end of the suite");
  must(terminal.exit().exited && terminal.exit().code == 0, terminal, "a clean exit");
  run.sessionBytes = terminal.bytesReceived();
  run.sessionFrames = static_cast<int>(terminal.frameEnds().size());
  return run;
}

// ---------------------------------------------------------------------------------------------
// The same session in this process, every frame kept.

struct ScriptEnded {};

// Keys from a queue; every screen shown at a wait is kept. A key may carry the index of the
// measured screen it leads to; the device notes which frame that screen's first one is. Like the
// terminal, it shows nothing at a key wait while keys sent with the last one taken (in the same
// write, so read together) are waiting: those are handed out first.
class RecordingDevice : public weather::Device {
 public:
  struct Frame {
    bool keyWait;
    Screen screen;
  };

  // Keys sent at once, or one at a time (`oneByOne`), each one waited for.
  void type(std::string_view keys, int screen, bool oneByOne) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i == 0 || oneByOne) ++sends_;
      keys_.push_back({Key(1, keys[i]), i + 1 == keys.size() ? screen : -1, sends_});
    }
  }

  const std::vector<Frame>& frames() const { return frames_; }
  // The first frame after the key that leads to measured screen `screen`.
  std::size_t firstFrameOf(int screen) const { return firstFrames_.at(screen); }

  Key pollKey() override {
    if (keys_.empty()) return {};
    Typed typed = std::move(keys_.front());
    keys_.pop_front();
    if (typed.screen >= 0) firstFrames_[typed.screen] = frames_.size();
    lastSend_ = typed.send;
    return std::move(typed.key);
  }
  Key waitKey(const Screen& screen) override {
    const bool typedAhead = !keys_.empty() && keys_.front().send == lastSend_;
    if (!typedAhead) frames_.push_back({true, screen});
    if (keys_.empty()) throw ScriptEnded{};
    return pollKey();
  }
  void pause(const Screen& screen, long /*steps*/) override { frames_.push_back({false, screen}); }
  void present(const Screen& screen) override { frames_.push_back({false, screen}); }
  void printerLine(std::string_view /*line*/) override {}
  void beep() override {}

 private:
  struct Typed {
    Key key;
    int screen;
    int send;  // which send brought it
  };
  std::deque<Typed> keys_;
  int sends_ = 0;
  int lastSend_ = 0;
  std::vector<Frame> frames_;
  std::map<int, std::size_t> firstFrames_;
};

// A terminal emulator fed with one side's bytes, to check that both sides show the same.
using Emulator = weather::testing::VtermReader;

// Where two emulators differ to the eye in columns `first` to `last` (cells, and the cursor
// where the frame shows one); empty when they agree.
std::string difference(const Emulator& ours, const Emulator& theirs, const Screen& frame, int first,
                       int last) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = first; column <= last; ++column) {
      const TermCell a = ours.cell(row, column), b = theirs.cell(row, column);
      if (a == b) continue;
      return "cell " + std::to_string(row) + "," + std::to_string(column) + ": \"" + a.text +
             "\" " + std::to_string(a.fg) + "/" + std::to_string(a.bg) + " against \"" + b.text +
             "\" " + std::to_string(b.fg) + "/" + std::to_string(b.bg);
    }
  }
  if (first > 1) return {};
  if (ours.cursorVisible() != theirs.cursorVisible()) return "cursor shown or not";
  if (frame.cursorVisible() && ours.cursor() != theirs.cursor()) return "cursor position";
  return {};
}

struct Replayed {
  std::size_t ours = 0, curses = 0;
  int frames = 0;
};

struct Replay {
  std::vector<Replayed> screens;  // in the order of the measured steps
  Replayed session;
  std::size_t cursesSetup = 0;
  // The first frame after which curses showed something else than ours on the screen, and
  // how; none: -1.
  int firstMismatch = -1;
  std::string mismatch;
  // The same right of a 40-column screen, where neither side draws.
  int firstMismatchBeside = -1;
  std::string mismatchBeside;
};

Replay replay(const std::vector<Step>& script) {
  RecordingDevice device;
  int measuredCount = 0;
  for (const Step& step : script) {
    device.type(step.keys, step.name.empty() ? -1 : measuredCount++, step.echoed);
  }
  weather::Console console(device, weather::DisplayMode::colour);
  try {
    weather::menu::runSuite(console, weather::kMenuName);
  } catch (const ScriptEnded&) {
    throw std::runtime_error("the replay ran out of keys before the suite ended");
  }

  const auto& frames = device.frames();
  // The terminal as the binary described it from the entry of the pseudo-terminal's TERM.
  const weather::TerminalFacts facts{
      .environment = {.term = "xterm-256color"},
      .terminfo = weather::readTerminfo("xterm-256color", STDOUT_FILENO)};
  weather::Renderer renderer(weather::describeTerminal(facts, std::nullopt));
  weather::bench::CursesView curses;
  Emulator ourTerminal(Screen::kRows, Screen::kMaxColumns);
  Emulator cursesTerminal(Screen::kRows, Screen::kMaxColumns);
  cursesTerminal.feed(curses.setup());
  Replay result;
  result.cursesSetup = curses.setupBytes();
  std::vector<std::size_t> ours, theirs;
  for (const auto& frame : frames) {
    std::string bytes;
    renderer.render(frame.screen, bytes);
    ours.push_back(bytes.size());
    theirs.push_back(curses.draw(frame.screen));
    ourTerminal.feed(bytes);
    cursesTerminal.feed(curses.lastFrame());
    const int index = static_cast<int>(ours.size()) - 1;
    const int width = frame.screen.width();
    if (result.firstMismatch < 0) {
      result.mismatch = difference(ourTerminal, cursesTerminal, frame.screen, 1, width);
      if (!result.mismatch.empty()) result.firstMismatch = index;
    }
    if (result.firstMismatchBeside < 0 && width < Screen::kMaxColumns) {
      result.mismatchBeside =
          difference(ourTerminal, cursesTerminal, frame.screen, width + 1, Screen::kMaxColumns);
      if (!result.mismatchBeside.empty()) result.firstMismatchBeside = index;
    }
  }

  for (int screen = 0; screen < measuredCount; ++screen) {
    Replayed sum;
    std::size_t i = device.firstFrameOf(screen);
    for (; i < frames.size(); ++i) {
      sum.ours += ours[i];
      sum.curses += theirs[i];
      sum.frames += ours[i] > 0 ? 1 : 0;
      if (frames[i].keyWait) break;
    }
    result.screens.push_back(sum);
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    result.session.ours += ours[i];
    result.session.curses += theirs[i];
    result.session.frames += ours[i] > 0 ? 1 : 0;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------

double ratio(std::size_t a, std::size_t b) {
  return b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b);
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--bin DIR] [--markdown]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binDir = WEATHER_BIN_DIR;
  bool markdown = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--bin" && i + 1 < argc) {
      binDir = argv[++i];
    } else if (flag == "--markdown") {
      markdown = true;
    } else {
      return usage(argv[0]);
    }
  }

  const std::vector<Step> script = sessionScript();
  TerminalRun terminal;
  Replay replayed;
  try {
    terminal = runOnTerminal(binDir, script);
    replayed = replay(script);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "screens_bench: %s\n", error.what());
    return 1;
  }

  std::printf(
      "screens_bench: %s/weather in an 80 x 25 xterm-256color pseudo-terminal, colour,"
      " pauses 0;\ncurses: ncursesw on the same frames, same size and terminal type\n\n",
      binDir.c_str());
  bool replayMatches = true;
  if (markdown) {
    std::printf(
        "| screen | frames | ours | lower bound | ours / bound | curses | ours / curses | fewer "
        "bytes |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---|\n");
  } else {
    std::printf("%-28s %6s %8s %8s %8s %8s %8s  %-7s %s\n", "screen", "frames", "ours", "bound",
                "ours/bd", "curses", "ours/cu", "fewer",
                "bound = characters + colours (runs) + moves (rows)");
    std::printf("%s\n", std::string(130, '-').c_str());
  }
  auto printRow = [markdown](const std::string& name, int frames, std::size_t ours,
                             const Bound* bound, std::size_t curses) {
    const char* fewer = ours < curses ? "ours" : ours > curses ? "curses" : "equal";
    std::string boundText, boundRatio, parts;
    if (bound != nullptr) {
      boundText = std::to_string(bound->bytes());
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", ratio(ours, bound->bytes()));
      boundRatio = text;
      parts = std::to_string(bound->characters) + " + " + std::to_string(bound->colourChanges) +
              " (" + std::to_string(bound->runs) + ") + " + std::to_string(bound->cursorMoves) +
              " (" + std::to_string(bound->rows) + ")";
    }
    if (markdown) {
      std::printf("| %s | %d | %zu | %s | %s | %zu | %.2f | %s |\n", name.c_str(), frames, ours,
                  boundText.c_str(), boundRatio.c_str(), curses, ratio(ours, curses), fewer);
    } else {
      std::printf("%-28s %6d %8zu %8s %8s %8zu %8.2f  %-7s %s\n", name.c_str(), frames, ours,
                  boundText.c_str(), boundRatio.c_str(), curses, ratio(ours, curses), fewer,
                  parts.c_str());
    }
  };
  for (std::size_t i = 0; i < terminal.screens.size(); ++i) {
    const Measured& screen = terminal.screens[i];
    const Replayed& again = replayed.screens[i];
    replayMatches = replayMatches && again.ours == screen.bytes;
    printRow(screen.name, screen.frames, screen.bytes, &screen.bound, again.curses);
  }
  const Replayed& session = replayed.session;
  printRow("whole session", session.frames, session.ours, nullptr, session.curses);
  std::printf(
      "\nThe binary wrote %zu bytes in all (%d frames, with the terminal's set-up and"
      " give-back);\ncurses wrote %zu bytes for its set-up, before the first frame.\n",
      terminal.sessionBytes, terminal.sessionFrames, replayed.cursesSetup);
  std::printf("Replayed frames give our renderer the bytes the binary wrote for every screen: %s\n",
              replayMatches ? "yes" : "NO");
  if (replayed.firstMismatch < 0) {
    std::printf(
        "Curses shows what ours shows after every frame (both read back through libvterm):"
        " yes\n");
  } else {
    std::printf("Curses shows something else than ours after frame %d: %s\n",
                replayed.firstMismatch, replayed.mismatch.c_str());
  }
  if (replayed.firstMismatchBeside >= 0) {
    std::printf(
        "Right of a 40-column screen the two differ, first after frame %d: %s (ours, then"
        " curses; -1 is the terminal's default colour)\n",
        replayed.firstMismatchBeside, replayed.mismatchBeside.c_str());
  }
  return replayMatches && replayed.firstMismatch < 0 ? 0 : 1;
}
