// The messages between a browser session and its page, byte for byte (web/README.md). The session
// sends the page a hello once (the font and the palette), then frames that hold only what changed
// since the frame before, bells, print jobs and one end; the page sends keys. Encoding and
// decoding only: no sockets here. The page's copy of the screen is modelled here too (PageScreen),
// so that what the frames add up to can be checked against the screen model they came from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/graphics_memory.h"
#include "shell/key.h"
#include "shell/screen.h"

namespace weather::wire {

// The first byte of every message.
enum class Kind : std::uint8_t {
  hello = 1,
  frame = 2,
  bell = 3,
  printJob = 4,
  end = 5,
  keys = 0x81,  // the only message the page sends
};

inline constexpr std::uint8_t kVersion = 1;
// The largest message the page may send; the server closes the connection on a larger one, and
// the session refuses it as well.
inline constexpr std::size_t kMaxPageMessage = 1024;

// The screen's mode as the page draws it: 40 or 80 text columns, or the 640 x 200 graphics screen.
enum class Mode : std::uint8_t { text40 = 1, text80 = 2, graphics = 3 };

// Why the session ended: the user left from the menu, no key came for the idle time, a fault of
// the session, or the server stopped it.
enum class EndReason : std::uint8_t { left = 0, idle = 1, error = 2, stopped = 3 };

// The PC's 16 colours as the monitor showed them, RGB.
struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
extern const std::array<Rgb, 16> kPalette;

// What the page keeps: the mode, 25 x 80 cells (a 40-column screen uses the first 40), the cursor
// and the graphics screen's memory. A mode that changes resets everything to blank cells (' ' in
// grey on black) and dark pixels before the frame's changes apply.
struct PageScreen {
  Mode mode = Mode::text80;
  std::array<Cell, Screen::kRows * Screen::kMaxColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorShown = false;
  ScreenMemory memory{};

  Cell& at(int row, int column) { return cells[(row - 1) * Screen::kMaxColumns + (column - 1)]; }
  const Cell& at(int row, int column) const {
    return cells[(row - 1) * Screen::kMaxColumns + (column - 1)];
  }
  void reset(Mode newMode);
  friend bool operator==(const PageScreen&, const PageScreen&) = default;
};

// The page's copy as the screen model says it should be: in graphics mode only the pixels and the
// cursor are drawn, so the text grid is left blank.
PageScreen pageScreenOf(const Screen& screen);

// --- session to page ---------------------------------------------------------------------------

// The hello: the version, the 8 x 8 font (256 glyphs of 8 rows) and the palette.
std::string encodeHello();
// The frame that brings the page from `shown` to `wanted`; empty when nothing differs. `shown`
// is then `wanted`. `scrolled`: rows 1-24 of the text screen scrolled up this many times since
// `shown` (the page moves its rows instead of being sent them again; more than 24 counts as 24).
std::string encodeFrame(PageScreen& shown, const PageScreen& wanted, int scrolled = 0);
std::string encodeBell();
// A print job: its paper copy as UTF-8 text, as it reaches paper.
std::string encodePrintJob(std::string_view paperText);
// The end; an idle end also says how long no key came, in whole minutes.
std::string encodeEnd(EndReason reason, int idleMinutes = 0);

// A session message as the page reads it.
struct Hello {
  std::array<std::uint8_t, 2048> font{};
  std::array<Rgb, 16> palette{};
};
struct SessionMessage {
  Kind kind;
  Hello hello;          // kind hello
  std::string text;     // kind printJob
  EndReason reason{};   // kind end
  int idleMinutes = 0;  // kind end, reason idle
};
// Reads one session message; a frame is applied to `page`. Refuses (nullopt) a malformed message
// and then leaves `page` as it was.
std::optional<SessionMessage> decodeSessionMessage(std::string_view message, PageScreen& page);

// --- page to session ---------------------------------------------------------------------------

// The keys message: every key as its code-page-437 character, a special key as 0 and its scan code.
std::string encodeKeys(const std::vector<Key>& keys);
// The keys of a keys message; nullopt for anything malformed (another kind, no keys, a lone 0 at
// the end, a scan code the page has no key for, a message over kMaxPageMessage): nothing of a
// refused message is taken.
std::optional<std::vector<Key>> decodeKeys(std::string_view message);
// The scan codes the page sends: the arrows, Home, End, Page Up/Down, Insert, Delete, F1-F10.
bool isPageScanCode(std::uint8_t code);

}  // namespace weather::wire
