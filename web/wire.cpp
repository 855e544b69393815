// The wire format: frames as runs of changed cells and changed bytes of the graphics memory,
// merged across short gaps where a new run's header would cost more than the unchanged bytes;
// cells of one colour share it, and long runs of one cell or one byte go as repeats.
#include "web/wire.h"

#include <algorithm>

#include "shell/font.h"

namespace weather::wire {

const std::array<Rgb, 16> kPalette = {{{0x00, 0x00, 0x00},
                                       {0x00, 0x00, 0xAA},
                                       {0x00, 0xAA, 0x00},
                                       {0x00, 0xAA, 0xAA},
                                       {0xAA, 0x00, 0x00},
                                       {0xAA, 0x00, 0xAA},
                                       {0xAA, 0x55, 0x00},
                                       {0xAA, 0xAA, 0xAA},
                                       {0x55, 0x55, 0x55},
                                       {0x55, 0x55, 0xFF},
                                       {0x55, 0xFF, 0x55},
                                       {0x55, 0xFF, 0xFF},
                                       {0xFF, 0x55, 0x55},
                                       {0xFF, 0x55, 0xFF},
                                       {0xFF, 0xFF, 0x55},
                                       {0xFF, 0xFF, 0xFF}}};

namespace {

// A run of cells costs 3 bytes of header and each cell 1 or 2: one unchanged cell between two
// changed ones is cheaper to send again than to start a new run for.
constexpr int kCellGap = 1;
// A run of memory bytes costs 4 bytes of header: up to 3 unchanged bytes are sent again.
constexpr std::size_t kMemoryGap = 3;

// Graphics mode gets width 0, so encodeCellRuns scans no column there, and applyFrame refuses
// every cell run because first + count - 1 is then above 0.
int widthOf(Mode mode) {
  return mode == Mode::text40 ? 40 : mode == Mode::text80 ? 80 : 0;
}

// Only the low 8 bits go out; for example, 300 is sent as 44.
void putByte(std::string& out, int value) {
  out.push_back(static_cast<char>(static_cast<std::uint8_t>(value)));
}
// High byte first. Only the low 16 bits survive, which is why the memory repeat flag and offsets
// must fit together in 16 bits.
void putU16(std::string& out, std::size_t value) {
  putByte(out, static_cast<int>(value >> 8));
  putByte(out, static_cast<int>(value & 0xFF));
}

// Foreground goes in the high nibble and background in the low one. Foreground 14 on background 1
// gives 0xE1, and applyFrame's cellOf splits it back the same way.
std::uint8_t colourByte(const Cell& cell) {
  return static_cast<std::uint8_t>((cell.fg & 0x0F) << 4 | (cell.bg & 0x0F));
}

// Reads bytes from a message, remembering whether it ran past its end.
class Reader {
 public:
  // A read past the end returns 0 or an empty view and sets failed_. Decoders can therefore read a
  // whole header and check failed() once afterwards instead of after every byte.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t byte() {
    if (bytes_.empty()) {
      failed_ = true;
      return 0;
    }
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }
  std::size_t u16() {
    // The high byte is read in its own statement so that it is surely taken before the low one;
    // inside one expression the order of the two calls would not be fixed.
    const std::size_t high = byte();
    return high << 8 | byte();
  }
  std::string_view take(std::size_t count) {
    if (bytes_.size() < count) {
      failed_ = true;
      return {};
    }
    const std::string_view part = bytes_.substr(0, count);
    bytes_.remove_prefix(count);
    return part;
  }
  // Takes everything that is left, so done() is true afterwards.
  std::string_view rest() {
    const std::string_view part = bytes_;
    bytes_ = {};
    return part;
  }
  bool failed() const { return failed_; }
  bool done() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
  bool failed_ = false;
};

// Run kinds of the cell runs, in the top three bits of a run's row byte.
constexpr int kCellsRun = 0;      // each cell its character and colours
constexpr int kOneColourRun = 1;  // one colour byte, then the characters
constexpr int kRepeatRun = 2;     // one cell, repeated
// A run of equal characters this long is sent as a repeat of its own; shorter ones cost less to
// send as they are than a run header more.
constexpr int kRepeatAtLeast = 6;
// A memory repeat costs 5 bytes (offset, length, byte), so shorter runs of one byte stay inside a
// literal run.
constexpr std::size_t kMemoryRepeatAtLeast = 8;
// This is the top bit of the u16 offset, which leaves 15 bits for the offset itself; screen memory
// offsets must stay below this.
constexpr std::size_t kMemoryRepeatFlag = 0x8000;

// The row shares its byte with the kind, taking the low five bits, which applyFrame masks with
// 0x1F. Column and length are one byte each, which is enough for widths of 40 and 80.
void putRunHeader(std::string& out, int kind, int row, int column, int length) {
  putByte(out, kind << 5 | row);
  putByte(out, column);
  putByte(out, length);
}

// The cells [first, last] of a row, all of one colour: characters as they are, with long runs of
// one character as repeats.
void encodeOneColour(const PageScreen& wanted, int row, int first, int last, std::string& out,
                     std::size_t& runs) {
  const auto chAt = [&](int column) { return wanted.at(row, column).ch; };
  int start = first;
  while (start <= last) {
    int same = start;
    while (same + 1 <= last && chAt(same + 1) == chAt(start)) ++same;
    // Six or more equal characters become a repeat. A piece that is wholly one character and more
    // than one cell long also becomes one: "AA" costs 5 bytes as a repeat against 6 as a
    // one-colour run.
    if (same - start + 1 >= kRepeatAtLeast || (start == first && same == last && last > first)) {
      putRunHeader(out, kRepeatRun, row, start, same - start + 1);
      putByte(out, chAt(start));
      putByte(out, colourByte(wanted.at(row, start)));
      ++runs;
      start = same + 1;
      continue;
    }
    // Characters up to the next long repeat.
    int end = start;
    for (int column = start; column <= last; ++column) {
      int run = column;
      while (run + 1 <= last && chAt(run + 1) == chAt(column)) ++run;
      if (run - column + 1 >= kRepeatAtLeast) break;
      end = run;
      column = run;
    }
    putRunHeader(out, kOneColourRun, row, start, end - start + 1);
    // The colour comes from the first cell alone, which holds because encodeSpan only passes
    // pieces of one colour.
    putByte(out, colourByte(wanted.at(row, start)));
    for (int column = start; column <= end; ++column) putByte(out, chAt(column));
    ++runs;
    start = end + 1;
  }
}

// The cells [first, last] of a row: pieces of one colour each, and single cells of changing
// colours together in one run.
void encodeSpan(const PageScreen& wanted, int row, int first, int last, std::string& out,
                std::size_t& runs) {
  // Gives the last column, not past `last`, whose colour byte equals that of `column`.
  const auto pieceEnd = [&](int column) {
    const std::uint8_t colour = colourByte(wanted.at(row, column));
    while (column + 1 <= last && colourByte(wanted.at(row, column + 1)) == colour) ++column;
    return column;
  };
  int column = first;
  while (column <= last) {
    int end = pieceEnd(column);
    // A one-cell piece followed by another one-cell piece opens a mixed run. For colours A B C D
    // D, cells A to C go together at two bytes each and the two Ds go to encodeOneColour. A single
    // cell followed by a longer piece goes to encodeOneColour alone.
    if (end == column && column < last && pieceEnd(column + 1) == column + 1) {
      // Single cells of changing colours: two bytes each in one run.
      while (end + 1 <= last && pieceEnd(end + 1) == end + 1) ++end;
      putRunHeader(out, kCellsRun, row, column, end - column + 1);
      for (int c = column; c <= end; ++c) {
        putByte(out, wanted.at(row, c).ch);
        putByte(out, colourByte(wanted.at(row, c)));
      }
      ++runs;
    } else {
      encodeOneColour(wanted, row, column, end, out, runs);
    }
    column = end + 1;
  }
}

// Scans every row up to the mode's width. A span grows while no more than kCellGap unchanged cells
// lie between changed ones, and the unchanged cells inside it are sent again. Changes at columns 5
// and 7 make one span; changes at 5 and 8 make two.
void encodeCellRuns(const PageScreen& shown, const PageScreen& wanted, std::string& out,
                    std::size_t& runs) {
  const int width = widthOf(wanted.mode);
  for (int row = 1; row <= Screen::kRows; ++row) {
    int column = 1;
    while (column <= width) {
      if (shown.at(row, column) == wanted.at(row, column)) {
        ++column;
        continue;
      }
      int last = column;  // the last changed cell of the span
      // The condition measures the gap from the last changed cell, so scanning stops once two
      // unchanged cells follow it.
      for (int next = column + 1; next <= width && next - last - 1 <= kCellGap; ++next) {
        if (!(shown.at(row, next) == wanted.at(row, next))) last = next;
      }
      encodeSpan(wanted, row, column, last, out, runs);
      column = last + 1;
    }
  }
}

// Works like the cell spans, with a gap of kMemoryGap: changes at offsets 10 and 14 share one
// span, while changes at 10 and 15 make two.
void encodeMemoryRuns(const PageScreen& shown, const PageScreen& wanted, std::string& out,
                      std::size_t& runs) {
  const auto& memory = wanted.memory;
  std::size_t offset = 0;
  while (offset < kScreenMemorySize) {
    if (shown.memory[offset] == memory[offset]) {
      ++offset;
      continue;
    }
    std::size_t last = offset;
    for (std::size_t next = offset + 1; next < kScreenMemorySize && next - last - 1 <= kMemoryGap;
         ++next) {
      if (shown.memory[next] != memory[next]) last = next;
    }
    // The span's bytes, long runs of one byte as repeats.
    for (std::size_t start = offset; start <= last;) {
      std::size_t same = start;
      while (same + 1 <= last && memory[same + 1] == memory[start]) ++same;
      if (same - start + 1 >= kMemoryRepeatAtLeast) {
        // A repeat run is written as the offset with the flag set, then the length, then the one
        // byte.
        putU16(out, kMemoryRepeatFlag | start);
        putU16(out, same - start + 1);
        putByte(out, memory[start]);
        ++runs;
        start = same + 1;
        continue;
      }
      std::size_t end = start;
      for (std::size_t at = start; at <= last; ++at) {
        std::size_t run = at;
        while (run + 1 <= last && memory[run + 1] == memory[at]) ++run;
        if (run - at + 1 >= kMemoryRepeatAtLeast) break;
        end = run;
        at = run;
      }
      // A literal run is written as the offset, then the length, then the bytes themselves.
      putU16(out, start);
      putU16(out, end - start + 1);
      out.append(reinterpret_cast<const char*>(memory.data() + start), end - start + 1);
      ++runs;
      start = end + 1;
    }
    offset = last + 1;
  }
}

// Moves the first kScrollRows rows up by `rows` and blanks the `rows` rows freed at the bottom of
// that area; rows below it are left alone. `rows` must lie in 0..kScrollRows. std::copy may
// overlap here because the destination starts before the source.
void scrollRows(PageScreen& page, int rows) {
  auto* cells = page.cells.data();
  const int kept = Screen::kScrollRows - rows;
  std::copy(cells + rows * Screen::kMaxColumns, cells + Screen::kScrollRows * Screen::kMaxColumns,
            cells);
  std::fill(cells + kept * Screen::kMaxColumns, cells + Screen::kScrollRows * Screen::kMaxColumns,
            Cell{});
}

// Fields come in this order: mode, scroll, cursor row, cursor column, cursor shown, cell run count
// and runs, memory run count and runs. A change of mode resets the page before the scroll, as
// encodeFrame does on its side.
bool applyFrame(Reader& in, PageScreen& page) {
  const std::uint8_t mode = in.byte();
  // Only the three mode values are taken; a failed read gives 0 and is refused here too.
  if (mode < 1 || mode > 3) return false;
  if (static_cast<Mode>(mode) != page.mode) page.reset(static_cast<Mode>(mode));
  const int width = widthOf(page.mode);
  const int scrolled = in.byte();
  if (scrolled > Screen::kScrollRows) return false;
  scrollRows(page, scrolled);
  const int row = in.byte(), column = in.byte(), shown = in.byte();
  if (row < 1 || row > Screen::kRows || column < 1 || column > Screen::kMaxColumns || shown > 1) {
    return false;
  }
  page.cursorRow = row;
  page.cursorColumn = column;
  page.cursorShown = shown == 1;
  // The loop stops as soon as a read fails, and the final check turns that into a refusal.
  for (std::size_t runs = in.u16(); runs > 0 && !in.failed(); --runs) {
    const int head = in.byte(), first = in.byte(), count = in.byte();
    const int kind = head >> 5, runRow = head & 0x1F;
    // The kind has three bits and can reach 7, so kinds above kRepeatRun are refused. The run must
    // also lie inside the current width.
    if (kind > kRepeatRun || runRow < 1 || runRow > Screen::kRows || first < 1 || count < 1 ||
        first + count - 1 > width) {
      return false;
    }
    const auto cellOf = [](std::uint8_t ch, std::uint8_t colours) {
      return Cell{ch, static_cast<std::uint8_t>(colours >> 4),
                  static_cast<std::uint8_t>(colours & 0x0F)};
    };
    if (kind == kCellsRun) {
      for (int c = first; c < first + count; ++c) {
        // The character is read in its own statement so that it comes before the colour byte; as
        // two arguments of one call their order would not be fixed.
        const std::uint8_t ch = in.byte();
        page.at(runRow, c) = cellOf(ch, in.byte());
      }
    } else if (kind == kOneColourRun) {
      const std::uint8_t colours = in.byte();
      for (int c = first; c < first + count; ++c) page.at(runRow, c) = cellOf(in.byte(), colours);
    } else {
      const std::uint8_t ch = in.byte();
      const Cell cell = cellOf(ch, in.byte());
      for (int c = first; c < first + count; ++c) page.at(runRow, c) = cell;
    }
  }
  for (std::size_t runs = in.u16(); runs > 0 && !in.failed(); --runs) {
    const std::size_t head = in.u16(), length = in.u16();
    const std::size_t offset = head & ~kMemoryRepeatFlag;
    // Memory runs are taken only in graphics mode, with a length above zero and within the memory.
    // A short literal makes take() fail and copy nothing.
    if (page.mode != Mode::graphics || length == 0 || offset + length > kScreenMemorySize) {
      return false;
    }
    const auto at = page.memory.begin() + static_cast<std::ptrdiff_t>(offset);
    if (head & kMemoryRepeatFlag) {
      std::fill(at, at + static_cast<std::ptrdiff_t>(length), in.byte());
    } else {
      const std::string_view bytes = in.take(length);
      std::copy(bytes.begin(), bytes.end(), at);
    }
  }
  // The frame must also end exactly here: trailing bytes refuse it.
  return !in.failed() && in.done();
}

}  // namespace

void PageScreen::reset(Mode newMode) {
  mode = newMode;
  cells.fill(Cell{});
  memory.fill(0);
}

// In graphics mode only the pixels are copied and the cells keep their defaults; in text mode the
// cells are copied up to the screen's width.
PageScreen pageScreenOf(const Screen& screen) {
  PageScreen page;
  page.mode = screen.mode() == ScreenMode::graphics ? Mode::graphics
              : screen.width() == 40                ? Mode::text40
                                                    : Mode::text80;
  if (page.mode == Mode::graphics) {
    page.memory = screen.pixels();
  } else {
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= screen.width(); ++column) {
        page.at(row, column) = screen.at(row, column);
      }
    }
  }
  page.cursorRow = screen.cursorRow();
  page.cursorColumn = screen.cursorColumn();
  page.cursorShown = screen.cursorVisible();
  return page;
}

// After the kind and version come the glyph rows for all 256 codes, then the 16 palette entries as
// r, g, b; decodeSessionMessage reads them in the same order.
std::string encodeHello() {
  std::string out;
  putByte(out, static_cast<int>(Kind::hello));
  putByte(out, kVersion);
  for (int code = 0; code < 256; ++code) {
    for (const std::uint8_t row : glyph(static_cast<std::uint8_t>(code))) putByte(out, row);
  }
  for (const Rgb& colour : kPalette) {
    putByte(out, colour.r);
    putByte(out, colour.g);
    putByte(out, colour.b);
  }
  return out;
}

// `shown` becomes `wanted` even when nothing is sent. An empty string means no frame is needed,
// and the next call diffs against `wanted`.
std::string encodeFrame(PageScreen& shown, const PageScreen& wanted, int scrolled) {
  const bool modeChanged = shown.mode != wanted.mode;
  if (modeChanged) shown.reset(wanted.mode);
  // Scrolling counts only in text mode without a change of mode. Scrolling `shown` before diffing
  // makes moved rows compare equal: after 24 full lines and one more, only the new bottom row is
  // sent.
  scrolled = modeChanged || wanted.mode == Mode::graphics
                 ? 0
                 : std::clamp(scrolled, 0, Screen::kScrollRows);
  scrollRows(shown, scrolled);
  std::string cells, memory;
  std::size_t cellRuns = 0, memoryRuns = 0;
  encodeCellRuns(shown, wanted, cells, cellRuns);
  encodeMemoryRuns(shown, wanted, memory, memoryRuns);
  const bool cursorChanged = shown.cursorRow != wanted.cursorRow ||
                             shown.cursorColumn != wanted.cursorColumn ||
                             shown.cursorShown != wanted.cursorShown;
  shown = wanted;
  // A scroll alone is still sent, since the page must move its rows too.
  if (!modeChanged && scrolled == 0 && !cursorChanged && cellRuns == 0 && memoryRuns == 0) {
    return {};
  }
  std::string out;
  putByte(out, static_cast<int>(Kind::frame));
  putByte(out, static_cast<int>(wanted.mode));
  putByte(out, scrolled);
  putByte(out, wanted.cursorRow);
  putByte(out, wanted.cursorColumn);
  putByte(out, wanted.cursorShown ? 1 : 0);
  putU16(out, cellRuns);
  out += cells;
  putU16(out, memoryRuns);
  out += memory;
  return out;
}

std::string encodeBell() {
  return std::string(1, static_cast<char>(Kind::bell));
}

std::string encodePrintJob(std::string_view paperText) {
  std::string out(1, static_cast<char>(Kind::printJob));
  out += paperText;
  return out;
}

// Only an idle end carries the minutes, clamped to 0..65535 to fit the u16.
std::string encodeEnd(EndReason reason, int idleMinutes) {
  std::string out(1, static_cast<char>(Kind::end));
  putByte(out, static_cast<int>(reason));
  if (reason == EndReason::idle) {
    putU16(out, static_cast<std::size_t>(std::clamp(idleMinutes, 0, 0xFFFF)));
  }
  return out;
}

// A frame is applied to a copy of the page, so a refused frame leaves the model exactly as it was.
std::optional<SessionMessage> decodeSessionMessage(std::string_view message, PageScreen& page) {
  Reader in(message);
  // The kind is cast before the failure check; an empty message fails there. A byte matching no
  // case falls through the switch and is refused.
  SessionMessage result{
      .kind = static_cast<Kind>(in.byte()), .hello = {}, .text = {}, .reason = {}};
  if (in.failed()) return std::nullopt;
  switch (result.kind) {
    case Kind::hello: {
      if (in.byte() != kVersion) return std::nullopt;
      const std::string_view font = in.take(result.hello.font.size());
      std::copy(font.begin(), font.end(), result.hello.font.begin());
      for (Rgb& colour : result.hello.palette) colour = Rgb{in.byte(), in.byte(), in.byte()};
      if (in.failed() || !in.done()) return std::nullopt;
      return result;
    }
    case Kind::frame: {
      PageScreen next = page;
      if (!applyFrame(in, next)) return std::nullopt;
      page = next;
      return result;
    }
    case Kind::bell:
      if (!in.done()) return std::nullopt;
      return result;
    case Kind::printJob:
      // Whatever follows the kind byte is the job's text, and it may be empty.
      result.text = std::string(in.rest());
      return result;
    case Kind::end: {
      const std::uint8_t reason = in.byte();
      if (in.failed() || reason > static_cast<std::uint8_t>(EndReason::stopped)) {
        return std::nullopt;
      }
      result.reason = static_cast<EndReason>(reason);
      if (result.reason == EndReason::idle) result.idleMinutes = static_cast<int>(in.u16());
      if (in.failed() || !in.done()) return std::nullopt;
      return result;
    }
    // Keys travel only from the page to the session, so a session message of this kind is refused.
    case Kind::keys:
      break;
  }
  return std::nullopt;
}

// The keys a page may send: F1 through F1 + 9 and the listed movement and editing keys.
bool isPageScanCode(std::uint8_t code) {
  return (code >= scan::f1 && code <= scan::f1 + 9) || code == scan::home || code == scan::up ||
         code == scan::pageUp || code == scan::left || code == scan::right || code == scan::end ||
         code == scan::down || code == scan::pageDown || code == scan::insert || code == scan::del;
}

// The keys are put one after another with no separator; decodeKeys splits them again, byte by
// byte.
std::string encodeKeys(const std::vector<Key>& keys) {
  std::string out(1, static_cast<char>(Kind::keys));
  for (const Key& key : keys) out += key;
  return out;
}

// A message must be 2 to kMaxPageMessage bytes long and start with the keys kind. Each non-zero
// byte is a one-character key, and a zero byte brings in a scan code. For example kind, 'a', 0, F1
// gives "a" and then specialKey(F1). A trailing lone zero or an unlisted code refuses the whole
// message.
std::optional<std::vector<Key>> decodeKeys(std::string_view message) {
  if (message.size() < 2 || message.size() > kMaxPageMessage ||
      static_cast<std::uint8_t>(message[0]) != static_cast<std::uint8_t>(Kind::keys)) {
    return std::nullopt;
  }
  std::vector<Key> keys;
  for (std::size_t i = 1; i < message.size(); ++i) {
    if (message[i] != '\0') {
      keys.emplace_back(1, message[i]);
      continue;
    }
    if (i + 1 == message.size()) return std::nullopt;
    const auto code = static_cast<std::uint8_t>(message[++i]);
    if (!isPageScanCode(code)) return std::nullopt;
    keys.push_back(specialKey(code));
  }
  return keys;
}

}  // namespace weather::wire
