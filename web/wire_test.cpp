// The wire format byte for byte: the hello, frames for the changes that matter (cells, runs
// merged across short gaps, the cursor, a new mode, the graphics memory), the other session
// messages, and the keys the page sends, with what the decoders refuse.
#include "web/wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "shell/font.h"

namespace weather::wire {
namespace {

// Each int becomes one byte, so values above 127 and zero bytes can be written as plain numbers.
// The string is built with push_back, so embedded zeros stay in it.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

TEST(WireHello, CarriesTheFontTableAndTheMonitorsColours) {
  const std::string hello = encodeHello();
  // The kind byte and the version byte come first, then 256 glyphs of 8 rows (2048 bytes), then 16
  // colours of 3 bytes each (48).
  ASSERT_EQ(hello.size(), 2u + 2048u + 48u);
  EXPECT_EQ(hello.substr(0, 2), bytes({1, 1}));
  // Glyph n starts at 2 + 8 × n, so 'A' (65) takes bytes 522 to 529.
  for (int code : {0, int{'A'}, 0xB1, 0xDB, 255}) {
    const Glyph& drawn = glyph(static_cast<std::uint8_t>(code));
    EXPECT_EQ(hello.substr(2 + 8 * code, 8), std::string(drawn.begin(), drawn.end())) << code;
  }
  // Brown is AA5500, not dark yellow; light grey AAAAAA; white FFFFFF.
  EXPECT_EQ(hello.substr(2 + 2048 + 3 * 6, 3), bytes({0xAA, 0x55, 0x00}));
  // Colour n starts at 2 + 2048 + 3 × n, with red first.
  EXPECT_EQ(hello.substr(2 + 2048 + 3 * 7, 3), bytes({0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(hello.substr(2 + 2048 + 3 * 15, 3), bytes({0xFF, 0xFF, 0xFF}));

  PageScreen page;
  const auto read = decodeSessionMessage(hello, page);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, Kind::hello);
  EXPECT_EQ(read->hello.palette, kPalette);
  // The decoded font keeps the same layout as the encoded one, indexed by 8 × code + row.
  EXPECT_EQ(read->hello.font[8 * 'A' + 3], glyph('A')[3]);
}

// Each case starts from a default PageScreen. `before` applies to all three copies, `change` only
// to the wanted one. `expected` is the whole frame, header included, or empty when nothing should
// be sent.
struct FrameCase {
  const char* name;
  void (*before)(PageScreen&);  // what the page shows already
  void (*change)(PageScreen&);
  int scrolled;
  std::string expected;
};

void setCell(PageScreen& page, int row, int column, char ch, int fg, int bg) {
  page.at(row, column) = Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(fg),
                              static_cast<std::uint8_t>(bg)};
}

void blank(PageScreen&) {}
void graphics(PageScreen& p) {
  p.reset(Mode::graphics);
}

// The frame header of an 80-column text screen with the cursor hidden at 1,1.
std::string text80(int scrolled = 0) {
  // The last three bytes are cursor row 1, column 1 and shown 0, which are the defaults of a fresh
  // PageScreen.
  return bytes({2, 2, scrolled, 1, 1, 0});
}

// In "one cell", the header is followed by the cell-run count in two bytes (0, 1). Then comes the
// run byte 0x22, which holds kind 1 in the top three bits and row 2 in the low five. After it come
// column 3, length 1, and the attribute 0xE1 (foreground 14 in the high nibble, background 1 in
// the low). Then 'A', and finally a memory-run count of 0, 0.
TEST(WireFrame, SendsOnlyWhatChangedAsRuns) {
  // Header: kind 2, mode, rows scrolled, cursor row, column, shown; then the cell runs (kind and
  // row in one byte, column, length) and the memory runs (offset, length; the top bit a repeat).
  const std::vector<FrameCase> cases = {
      {"nothing changed", blank, [](PageScreen&) {}, 0, ""},
      {"one cell", blank, [](PageScreen& p) { setCell(p, 2, 3, 'A', 14, 1); }, 0,
       text80() + bytes({0, 1, 0x22, 3, 1, 0xE1, 'A', 0, 0})},
      {"one unchanged cell between two changed ones is sent again", blank,
       [](PageScreen& p) {
         // Column 4 stays blank between the two changed cells. A single kind-1 run (one attribute,
         // then the characters) of length 3 re-sends it as ' ' instead of opening a second run.
         setCell(p, 1, 3, 'A', 7, 0);
         setCell(p, 1, 5, 'B', 7, 0);
       },
       0, text80() + bytes({0, 1, 0x21, 3, 3, 0x70, 'A', ' ', 'B', 0, 0})},
      {"two unchanged cells start a new run", blank,
       [](PageScreen& p) {
         // Columns 4 and 5 are both unchanged, so two runs are sent (count 0, 2) rather than
         // re-sending both cells.
         setCell(p, 1, 3, 'A', 7, 0);
         setCell(p, 1, 6, 'B', 7, 0);
       },
       0, text80() + bytes({0, 2, 0x21, 3, 1, 0x70, 'A', 0x21, 6, 1, 0x70, 'B', 0, 0})},
      {"runs end at the row's end", blank,
       [](PageScreen& p) {
         // Row 1 column 80 and row 2 column 1 sit next to each other in the cell array, yet a run
         // never crosses into the next row.
         setCell(p, 1, 80, 'A', 7, 0);
         setCell(p, 2, 1, 'B', 7, 0);
       },
       0, text80() + bytes({0, 2, 0x21, 80, 1, 0x70, 'A', 0x22, 1, 1, 0x70, 'B', 0, 0})},
      {"one cell repeated", blank,
       [](PageScreen& p) {
         // Kind 2 (0x45, row 5) carries one character and then one attribute for the whole length:
         // '=' and 0xF1 over 40 columns.
         for (int c = 1; c <= 40; ++c) setCell(p, 5, c, '=', 15, 1);
       },
       0, text80() + bytes({0, 1, 0x45, 1, 40, '=', 0xF1, 0, 0})},
      {"a word, then a long repeat in the same colour", blank,
       [](PageScreen& p) {
         // The ten spaces in grey on blue differ from blank cells, so they must be sent. The row
         // splits into a kind-1 run for "HI" and a kind-2 repeat for the spaces, both with
         // attribute 0x71.
         setCell(p, 1, 1, 'H', 7, 1);
         setCell(p, 1, 2, 'I', 7, 1);
         for (int c = 3; c <= 12; ++c) setCell(p, 1, c, ' ', 7, 1);
       },
       0, text80() + bytes({0, 2, 0x21, 1, 2, 0x71, 'H', 'I', 0x41, 3, 10, ' ', 0x71, 0, 0})},
      {"single cells of changing colours", blank,
       [](PageScreen& p) {
         // With a different colour in each cell, kind 0 (0x01) sends a character and its attribute
         // for every cell.
         setCell(p, 1, 1, 'a', 1, 0);
         setCell(p, 1, 2, 'b', 2, 0);
         setCell(p, 1, 3, 'c', 3, 0);
       },
       0, text80() + bytes({0, 1, 0x01, 1, 3, 'a', 0x10, 'b', 0x20, 'c', 0x30, 0, 0})},
      {"the cursor alone", blank,
       [](PageScreen& p) {
         // Only the header changes (row 25, column 40, shown 1), followed by two empty run counts.
         p.cursorRow = 25;
         p.cursorColumn = 40;
         p.cursorShown = true;
       },
       0, bytes({2, 2, 0, 25, 40, 1, 0, 0, 0, 0})},
      {"a new mode with nothing drawn yet", blank, [](PageScreen& p) { p.reset(Mode::text40); }, 0,
       bytes({2, 1, 0, 1, 1, 0, 0, 0, 0, 0})},
      {"a scroll moves the rows; row 24 comes in blank",
       [](PageScreen& p) {
         // When the page scrolls once, 'A' and 'Z' move up one row and row 24 comes in blank. The
         // frame is therefore just the header with scrolled 1 and no runs, and row 25's 'S' stays
         // in place on both sides.
         setCell(p, 2, 1, 'A', 7, 0);
         setCell(p, 24, 1, 'Z', 7, 0);
         setCell(p, 25, 1, 'S', 7, 0);  // row 25 never scrolls
       },
       [](PageScreen& p) {
         // This mirrors a scroll of one in column 1 only, the only column that isn't blank.
         p.at(1, 1) = p.at(2, 1);
         p.at(2, 1) = Cell{};
         p.at(23, 1) = p.at(24, 1);
         p.at(24, 1) = Cell{};
       },
       1, text80(1) + bytes({0, 0, 0, 0})},
      {"a graphics byte", graphics, [](PageScreen& p) { p.memory[8192] = 0x80; }, 0,
       bytes({2, 3, 0, 1, 1, 0, 0, 0, 0, 1, 0x20, 0x00, 0x00, 0x01, 0x80})},
      {"three unchanged bytes are sent again, four start a new run", graphics,
       [](PageScreen& p) {
         // Memory runs hold a two-byte offset and a two-byte length, high byte first, followed by
         // the bytes. Offset 0 with length 5 carries 1, 0, 0, 0, 2 across the three-byte gap, and
         // the four-byte gap before offset 9 opens a second run. Offset 8192 in the case above is
         // written 0x20, 0x00.
         p.memory[0] = 1;
         p.memory[4] = 2;
         p.memory[9] = 3;
       },
       0,
       bytes({2, 3, 0, 1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 5, 1, 0, 0, 0, 2, 0, 9, 0, 1, 3})},
      {"one byte repeated", graphics,
       [](PageScreen& p) {
         // The top bit of the offset's high byte marks a repeat, which carries one byte for the
         // whole length. Here 0x80, 100 means offset 100, followed by length 100 and the byte
         // 0xFF.
         for (int i = 100; i < 200; ++i) p.memory[i] = 0xFF;
       },
       0, bytes({2, 3, 0, 1, 1, 0, 0, 0, 0, 1, 0x80, 100, 0, 100, 0xFF})},
  };
  for (const FrameCase& c : cases) {
    PageScreen shown;
    c.before(shown);
    PageScreen page = shown, wanted = shown;
    c.change(wanted);
    const std::string frame = encodeFrame(shown, wanted, c.scrolled);
    EXPECT_EQ(frame, c.expected) << c.name;
    // encodeFrame also brings `shown` up to `wanted`, so the next frame is measured from it.
    EXPECT_EQ(shown, wanted) << c.name;
    // An empty frame is never sent, so the page must already equal wanted without decoding
    // anything.
    if (!frame.empty()) {
      ASSERT_TRUE(decodeSessionMessage(frame, page)) << c.name;
    }
    EXPECT_EQ(page, wanted) << c.name;
  }
}

// Frames of random changes, mode changes among them, add up on the page to the last screen.
TEST(WireFrame, FramesAddUpToTheScreen) {
  // The fixed seed makes the 300 steps the same on every run.
  std::mt19937 random(16);
  PageScreen shown, page;
  for (int step = 0; step < 300; ++step) {
    PageScreen wanted = shown;
    const int what = static_cast<int>(random() % 10);
    int scrolled = 0;
    // A reset to the current mode leaves the header's mode unchanged. Whatever it cleared
    // therefore has to reach the page as runs for the comparison below to hold.
    if (what == 0) wanted.reset(static_cast<Mode>(1 + random() % 3));
    if (what == 1 && wanted.mode != Mode::graphics) {
      // Rows 1-24 moved up as the screen scrolls them, and the page told so.
      scrolled = 1 + static_cast<int>(random() % 30);
      // Counts above 24 move the rows by 24 and leave rows 1-24 blank. All 80 columns move, even
      // on a 40-column screen. For example, scrolled 3 copies row 4 into row 1 and blanks rows
      // 22-24.
      const int rows = std::min(scrolled, 24);
      for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
          wanted.at(row, column) = row + rows <= 24 ? wanted.at(row + rows, column) : Cell{};
        }
      }
    }
    // Cells and the cursor stay within the current width, because a 40-column frame refuses cells
    // past column 40.
    const int width = wanted.mode == Mode::text40 ? 40 : 80;
    for (int n = static_cast<int>(random() % 40); n > 0; --n) {
      if (wanted.mode == Mode::graphics) {
        wanted.memory[random() % kScreenMemorySize] = static_cast<std::uint8_t>(random());
      } else {
        setCell(wanted, 1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % width),
                static_cast<char>(random()), static_cast<int>(random() % 16),
                static_cast<int>(random() % 16));
      }
    }
    wanted.cursorRow = 1 + static_cast<int>(random() % 25);
    wanted.cursorColumn = 1 + static_cast<int>(random() % width);
    wanted.cursorShown = random() % 2 == 0;
    // scrolled is passed as drawn, up to 30, so the encoder's own cap of 24 is exercised too.
    const std::string frame = encodeFrame(shown, wanted, scrolled);
    if (!frame.empty()) {
      ASSERT_TRUE(decodeSessionMessage(frame, page)) << step;
    }
    ASSERT_EQ(page, wanted) << step;
  }
}

TEST(WireFrame, PageScreenOfAScreenKeepsWhatThePageDraws) {
  Screen screen;
  screen.setWidth(40);
  screen.setColour(14, 1);
  screen.printText("HI");
  PageScreen page = pageScreenOf(screen);
  EXPECT_EQ(page.mode, Mode::text40);
  EXPECT_EQ(page.at(1, 1), (Cell{'H', 14, 1}));
  // Printing "HI" from column 1 leaves the cursor at column 3.
  EXPECT_EQ(page.cursorColumn, 3);

  screen.setGraphicsMode();
  screen.printText("A");
  page = pageScreenOf(screen);
  EXPECT_EQ(page.mode, Mode::graphics);
  // In graphics mode the printed 'A' lands in the pixels, so the page copy takes the screen's
  // memory and keeps the text grid blank.
  EXPECT_EQ(page.memory, screen.pixels());
  EXPECT_EQ(page.at(1, 1), Cell{});  // the text grid is in the pixels
}

TEST(WireMessages, BellPrintJobAndEnd) {
  PageScreen page;
  EXPECT_EQ(encodeBell(), bytes({3}));
  EXPECT_EQ(decodeSessionMessage(encodeBell(), page)->kind, Kind::bell);
  const std::string job = "\xe2\x96\x91 COLD\n\n";
  // A print job is kind 4 followed by its text unchanged, with multi-byte UTF-8 included and no
  // length field; the text runs to the end of the message.
  EXPECT_EQ(encodePrintJob(job), bytes({4}) + job);
  EXPECT_EQ(decodeSessionMessage(encodePrintJob(job), page)->text, job);
  EXPECT_EQ(encodeEnd(EndReason::left), bytes({5, 0}));
  // 300 minutes are written high byte first, as 1 × 256 + 44.
  EXPECT_EQ(encodeEnd(EndReason::idle, 300), bytes({5, 1, 1, 44}));
  for (EndReason reason :
       {EndReason::left, EndReason::idle, EndReason::error, EndReason::stopped}) {
    const auto end = decodeSessionMessage(encodeEnd(reason, 30), page);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->reason, reason);
    // Minutes go on the wire only for an idle end, so the 30 passed with any other reason decodes
    // as 0.
    EXPECT_EQ(end->idleMinutes, reason == EndReason::idle ? 30 : 0);
  }
}

TEST(WireMessages, MalformedSessionMessagesAreRefusedAndLeaveThePageAlone) {
  PageScreen page;
  setCell(page, 1, 1, 'X', 2, 0);
  const PageScreen before = page;
  // In "a good run, then a bad one" the first run is valid, but the second starts at column 80
  // with length 2, past the row's end. Nothing of that frame may reach the page. "a scroll of 25
  // rows" is refused because frames scroll by at most 24.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"unknown kind", bytes({9})},
      {"a keys message", bytes({0x81, 'a'})},
      {"hello cut short", encodeHello().substr(0, 100)},
      {"hello of another version", bytes({1, 2}) + encodeHello().substr(2)},
      {"frame cut short", bytes({2, 2, 0, 1, 1, 0, 0, 1, 0x22, 3, 1, 0xE1})},
      {"frame with bytes after it", bytes({2, 2, 0, 1, 1, 0, 0, 0, 0, 0, 7})},
      {"frame of no mode", bytes({2, 4, 0, 1, 1, 0, 0, 0, 0, 0})},
      {"a scroll of 25 rows", bytes({2, 2, 25, 1, 1, 0, 0, 0, 0, 0})},
      {"cursor on row 26", bytes({2, 2, 0, 26, 1, 0, 0, 0, 0, 0})},
      {"cursor shown 2", bytes({2, 2, 0, 1, 1, 2, 0, 0, 0, 0})},
      {"cells past column 40", bytes({2, 1, 0, 1, 1, 0, 0, 1, 0x41, 40, 2, 'A', 0x70, 0, 0})},
      {"a run of no kind", bytes({2, 2, 0, 1, 1, 0, 0, 1, 0x61, 1, 1, 'A', 0x70, 0, 0})},
      {"a run on row 0", bytes({2, 2, 0, 1, 1, 0, 0, 1, 0x40, 1, 1, 'A', 0x70, 0, 0})},
      {"an empty cell run", bytes({2, 2, 0, 1, 1, 0, 0, 1, 0x41, 1, 0, 'A', 0x70, 0, 0})},
      {"cells on the graphics screen",
       bytes({2, 3, 0, 1, 1, 0, 0, 1, 0x41, 1, 1, 'A', 0x70, 0, 0})},
      {"memory on a text screen", bytes({2, 2, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF})},
      {"memory past its end", bytes({2, 3, 0, 1, 1, 0, 0, 0, 0, 1, 0x3F, 0xFF, 0, 2, 1, 1})},
      {"a repeat past its end", bytes({2, 3, 0, 1, 1, 0, 0, 0, 0, 1, 0xBF, 0xFF, 0, 2, 1})},
      {"a good run, then a bad one",
       bytes({2, 2, 0, 1, 1, 0, 0, 2, 0x41, 1, 1, 'A', 0x70, 0x21, 80, 2, 0x70, 'B', 'C', 0, 0})},
      {"bell with bytes after it", bytes({3, 0})},
      {"end without a reason", bytes({5})},
      {"end of no reason", bytes({5, 4})},
      {"idle end without its minutes", bytes({5, 1, 0})},
      {"end with more after its reason", bytes({5, 0, 0, 30})},
  };
  for (const auto& [name, message] : cases) {
    EXPECT_FALSE(decodeSessionMessage(message, page)) << name;
    // The page must still equal `before`, including the 'X' at row 1, column 1.
    EXPECT_EQ(page, before) << name;
  }
}

TEST(WireKeys, EncodesAndDecodesEveryKeyThePageSends) {
  // '\x82' is a code-page-437 character sent as its own byte, and Enter goes out as 13.
  std::vector<Key> keys = {"a",
                           "\x82",
                           std::string(1, kEnter),
                           std::string(1, kBackspace),
                           std::string(1, kTab),
                           std::string(1, kEscape)};
  // Every code that isPageScanCode accepts becomes a special key, encoded as 0 followed by the
  // code.
  for (int code = 0; code < 256; ++code) {
    if (isPageScanCode(static_cast<std::uint8_t>(code))) {
      keys.push_back(specialKey(static_cast<std::uint8_t>(code)));
    }
  }
  EXPECT_EQ(keys.size(), 6u + 10u + 10u);  // F1-F10, four arrows and six more
  const std::string message = encodeKeys(keys);
  EXPECT_EQ(message.substr(0, 4), bytes({0x81, 'a', 0x82, 13}));
  EXPECT_EQ(decodeKeys(message), keys);
  // Special keys and characters mix in one message: 0, 72 is the special key with scan code 72,
  // and 'y' follows it.
  EXPECT_EQ(decodeKeys(bytes({0x81, 0, 72, 'y'})), (std::vector<Key>{specialKey(72), "y"}));
}

TEST(WireKeys, RefusesMalformedKeyMessagesWhole) {
  // A refused message yields none of its keys. In "shift-tab", the valid 'a' and 'b' surround scan
  // code 15, which the page never sends.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"no keys", bytes({0x81})},
      {"another kind", bytes({0x02, 'a'})},
      {"a session message", encodeEnd(EndReason::left)},
      {"a lone 0 at the end", bytes({0x81, 'a', 0})},
      {"F11 (the page has no such key)", bytes({0x81, 0, 133})},
      {"scan code 0", bytes({0x81, 0, 0})},
      {"shift-tab", bytes({0x81, 'a', 0, 15, 'b'})},
      {"over 1 KiB", bytes({0x81}) + std::string(1024, 'a')},
  };
  for (const auto& [name, message] : cases) EXPECT_FALSE(decodeKeys(message)) << name;
  // 1024 bytes in all, kind byte included, is the largest accepted message; the "over 1 KiB" case
  // above is 1025.
  EXPECT_TRUE(decodeKeys(bytes({0x81}) + std::string(1023, 'a')));
}

}  // namespace
}  // namespace weather::wire
