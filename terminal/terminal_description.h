// What the terminal can show, learned once: the facts the environment gives (terminal type,
// locale, settings, read by the executable and handed down), its terminfo entry, the questions
// asked of the terminal and its replies, and the one description made from them by one pure
// function. Only the device asks and reads; everything here is pure.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/key.h"
#include "terminal/cell_look.h"
#include "terminal/pixel_canvas.h"
#include "terminal/terminal_environment.h"
#include "terminal/terminal_window.h"
#include "terminal/terminfo.h"
#include "terminal/text_encoder.h"

namespace weather {

// Everything known of the terminal before anything is asked of it.
struct TerminalFacts {
  TerminalEnvironment environment{};
  Terminfo terminfo{};
  // The locale's character set; none when the locale cannot be loaded.
  std::optional<Charset> charset = Charset::utf8;
  // The window when the questions go out: what the replies about sizes are measured against.
  WindowSize window{};
  bool background = false;  // another process group is the terminal's foreground
};

// What is known of a kind of terminal beyond what it answers, by its TERM or by the name it
// answers XTVERSION with.
struct TerminalTraits {
  // It stands between the suite and the real terminal (tmux, screen): it answers the device
  // attributes itself (tmux built with sixel lists sixel whatever the real terminal can do) and
  // takes an APC string, the kitty query, for the pane's title or status line. It is never sent
  // that query, and the map is drawn in characters behind it.
  bool multiplexer = false;
  // Its kitty pictures are not placed and replaced as kitty's are: sixel, where it lists that.
  bool sixelOverKitty = false;
  // Its cells are whole pixels, whatever its sixel geometry says: that is a limit there, not the
  // text area (xterm caps it at its maxGraphicSize, 1000 x 1000 unless set).
  bool wholeCells = false;
  // It lays text out in fractions of a pixel and reports the cell rounded: pictures only where
  // its text area is shown to be whole cells of the size it reports.
  bool fractionalCells = false;
  // Sixel pictures are drawn on a virtual cell of this size, which it scales to the real one.
  CellSize sixelCell = {};
  friend bool operator==(const TerminalTraits&, const TerminalTraits&) = default;
};

// The one description of the terminal: all the device and the renderer draw with. The defaults
// are a capable terminal (a modern xterm), as tests and benchmarks take it.
struct TerminalDescription {
  // Colours the terminal type shows; under 16, bright colours are sent as bold (foreground)
  // or as their dark twin (background); under 8 (none), no colour is sent at all and the PC's
  // attributes are shown with bold and reverse video, where the terminal has them.
  int colours = 256;
  bool bold = true;     // terminfo "bold"
  bool reverse = true;  // terminfo "rev"
  // Erases (ED, EL, ECH) fill with the current background (terminfo "bce", with "ech"): runs of
  // blanks are then erased rather than written.
  bool bce = true;
  // What the terminal's entry lists for these; a sequence it lacks is empty and not sent (a
  // cursor that cannot be hidden stays where it is; without a scroll region, scrolled rows are
  // repainted; without an erase to the line's end, blanks are written).
  std::string showCursor = "\x1b[?25h";  // cnorm
  std::string hideCursor = "\x1b[?25l";  // civis
  std::string eraseLine = "\x1b[K";      // el
  bool scrollRegion = true;              // csr
  // The alternate screen's way in (smcup; empty where it has none) and the way back, or where
  // it has none, what clears the suite's last frame away.
  std::string enterAltScreen{};
  std::string leaveAltScreen = "\x1b[H\x1b[2J";
  // The sequences its keys send beyond those the key decoder knows, from its entry.
  std::vector<std::pair<std::string, Key>> keys{};
  // The locale's character set, and the terminal's line-drawing set for the rest.
  Charset charset = Charset::utf8;
  LineDrawing lines{};
  // How the graphics screen is drawn, in characters or as pictures. Until the questions' round
  // is over the view is braille: no picture is drawn before the replies could offer pixels.
  GraphicsView view = GraphicsView::braille;
  // A cell's size in device pixels, as the terminal told it; for a view of pictures always
  // known (the size most sixel terminals have when it tells none). 0 when not known.
  CellSize cell{};
  // The terminal keeps frames framed by mode 2026 whole (it answered that mode as known).
  bool synchronizedOutput = false;
  // What is known of the terminal by its TERM and its name.
  std::string name{};  // as it answered XTVERSION, without the version; empty if it did not
  TerminalTraits known{};
  friend bool operator==(const TerminalDescription&, const TerminalDescription&) = default;
};

// The description from the facts and the replies that came before the timeout, in their order
// (replies after the first device attributes answer are not about these questions); no replies
// yet (`replies` none) while the round is not over.
TerminalDescription describeTerminal(const TerminalFacts& facts,
                                     std::optional<std::span<const std::string>> replies);

// Whether to ask the terminal anything: not when the setting already chose, not a terminal type
// known to print what it does not understand, not from the background (the replies would reach
// whoever reads the terminal then).
bool shouldQuery(const TerminalFacts& facts);

// The questions, written at once: the kitty graphics query (left out for Windows Terminal, which
// does not swallow it, and behind tmux or screen, which take it for a title), the terminal's name
// and version, the cell size, the graphics geometry, whether synchronized output is known, and
// device attributes last, which every terminal answers, so its reply ends the answers.
std::string_view queryBytes(const TerminalFacts& facts);

// How long to wait for the device attributes' reply; longer over a remote link.
std::chrono::milliseconds replyTimeout(const TerminalFacts& facts);

// The replies to one round of questions, as they come: those after the device attributes'
// reply or after the timeout are ignored, so a late reply never changes the description.
class ReplyCollector {
 public:
  // `askedMs` is when the questions were sent; no questions (`asked` false) means no wait.
  ReplyCollector(bool asked, std::int64_t askedMs, std::chrono::milliseconds timeout);
  void take(std::string reply, std::int64_t nowMs);
  // The round is over: the device attributes came, or time is up, or nothing was asked.
  bool settled(std::int64_t nowMs) const;
  // Milliseconds until the round is over at the latest; 0 when it is.
  std::int64_t msLeft(std::int64_t nowMs) const;
  const std::vector<std::string>& replies() const { return replies_; }

 private:
  bool asked_;
  std::int64_t deadlineMs_;
  bool answered_ = false;
  std::vector<std::string> replies_;
};

}  // namespace weather
