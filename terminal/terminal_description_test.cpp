// The terminal's description from what real terminals answered, fed through the key decoder
// as the device does: which view, which cell size, and which keys still came out.
#include "terminal/terminal_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace weather {
namespace {

// Bytes that reach the decoder at one time, counted from the questions' sending.
struct Read {
  std::int64_t atMs;
  std::string bytes;
};

struct Outcome {
  GraphicsView view;
  int cellWidth, cellHeight;
  bool synchronizedOutput;
  std::string keys;  // ordinary keys as their characters, special keys as <scan code>
};

std::string describe(const Outcome& o) {
  return std::string(graphicsViewName(o.view)) + " " + std::to_string(o.cellWidth) + "x" +
         std::to_string(o.cellHeight) + (o.synchronizedOutput ? " sync" : "") + " keys \"" +
         o.keys + "\"";
}

TerminalFacts xtermFacts() {
  TerminalFacts facts;
  facts.environment.term = "xterm-256color";
  facts.window.columns = 80;
  facts.window.rows = 25;
  return facts;
}

// Asks (or not), feeds the reads through a decoder and collects replies as the device does.
Outcome run(const TerminalFacts& facts, const std::vector<Read>& reads) {
  KeyDecoder decoder;
  ReplyCollector collector(shouldQuery(facts), 0, replyTimeout(facts));
  std::vector<Key> keys;
  for (const Read& read : reads) {
    std::vector<std::string> replies;
    decoder.feed(read.bytes, read.atMs, keys, replies);
    for (std::string& reply : replies) collector.take(std::move(reply), read.atMs);
  }
  std::vector<std::string> late;
  decoder.tick(1'000'000, keys, late);
  const TerminalDescription d = describeTerminal(facts, collector.replies());
  Outcome outcome{d.view, d.cell.width, d.cell.height, d.synchronizedOutput, {}};
  for (const Key& key : keys) {
    outcome.keys += key.size() == 1 ? key : "<" + std::to_string(key[1]) + ">";
  }
  return outcome;
}

struct Case {
  const char* name;
  TerminalFacts facts;
  std::vector<Read> reads;
  Outcome expected;
};

// The device-attributes replies are those of real terminals; the size replies are shaped as
// those terminals send them.
const std::string kKittyOk = "\x1b_Gi=31;OK\x1b\\";
const std::string kVt340Attributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string kXtermAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string kMltermAttributes = "\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
const std::string kFootAttributes = "\x1b[?62;4;22c";
const std::string kKittyAttributes = "\x1b[?62;c";
const std::string kTmuxAttributes = "\x1b[?1;2c";
const std::string kVsCodeAttributes = "\x1b[?62;4;9;22c";
const std::string kXtermGeometry = "\x1b[?2;0;720;475S";

// Whole rounds as recorded from real terminals on Debian 12 (xterm 379 under Xvfb with its
// default font, 6 x 13; kitty 0.26.5; tmux 3.3a; screen 4.9.0), each answering the questions
// in their order; screen answers neither XTVERSION nor the kitty query.
const std::string kXtermRound =
    "\x1bP>|XTerm(379)\x1b\\\x1b[?2;3S\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string kXtermVt340Round =
    "\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;480;325S\x1b[?2026;0$y\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string kKittyRound =
    "\x1bP>|kitty(0.26.5)\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?2026;2$y\x1b[?62;c";
const std::string kTmuxRound = "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c";
const std::string kScreenRound = "\x1b[?1;2c";
// tmux built with sixel lists it in its own device attributes, whatever the terminal it runs in.
const std::string kTmuxWithSixelRound = "\x1bP>|tmux 3.4\x1b\\\x1b[?1;2;4c";
// WezTerm with its kitty pictures turned on; Konsole, whose geometry is its largest picture.
const std::string kWezTermRound =
    "\x1bP>|WezTerm 20240203-110809-5046fc22\x1b\\" + kKittyOk + "\x1b[6;19;10t\x1b[?65;4;6;18;22c";
const std::string kKonsoleRound = kKittyOk +
                                  "\x1bP>|Konsole 22.12.3\x1b\\\x1b[6;19;9t"
                                  "\x1b[?2;0;16384;16384S\x1b[?62;1;4c";
// xterm.js 5.5 with its image addon, as it answers at 80 x 25 with its default renderer, whose
// cells are 9.025 x 18 and 7.825 x 15 pixels at two font sizes: the cell size rounded to whole
// pixels, the text area (80 x 9.025 = 722, 80 x 7.825 = 626) as the sixel geometry. At a font
// whose cells are whole pixels (10 x 20) the two agree.
const std::string kXtermJsVersion = "\x1bP>|xterm.js(5.5.0)\x1b\\";
const std::string kXtermJsRound9 =
    kXtermJsVersion + "\x1b[6;18;9t\x1b[?2;0;722;450S" + kVsCodeAttributes;
const std::string kXtermJsRound8 =
    kXtermJsVersion + "\x1b[6;15;8t\x1b[?2;0;626;375S" + kVsCodeAttributes;
const std::string kXtermJsRound10 =
    kXtermJsVersion + "\x1b[6;20;10t\x1b[?2;0;800;500S" + kVsCodeAttributes;

TerminalFacts with(TerminalFacts facts, auto change) {
  change(facts);
  return facts;
}

TerminalFacts withTerm(std::string term) {
  return with(xtermFacts(), [&](TerminalFacts& f) { f.environment.term = std::move(term); });
}

const Case kCases[] = {
    {"Kitty",
     xtermFacts(),
     {{5, kKittyOk + "\x1b[6;20;10t\x1b[?2026;2$y" + kKittyAttributes}},
     {GraphicsView::kitty, 10, 20, true, ""}},
    {"XtermAsVt340",
     // xterm answers no cell size (16t is off by default); its window size includes a border.
     with(xtermFacts(),
          [](TerminalFacts& f) {
            f.window.pixelWidth = 726;
            f.window.pixelHeight = 481;
          }),
     {{5, kXtermGeometry + "\x1b[?2026;0$y" + kVt340Attributes}},
     {GraphicsView::sixel, 9, 19, false, ""}},
    {"XtermDefault",
     xtermFacts(),
     {{5, kXtermGeometry + "\x1b[?2026;0$y" + kXtermAttributes}},
     {GraphicsView::braille, 9, 19, false, ""}},
    {"MltermSizeFromTheWindow",
     with(xtermFacts(),
          [](TerminalFacts& f) {
            f.window.pixelWidth = 640;
            f.window.pixelHeight = 400;
          }),
     {{5, kMltermAttributes}},
     {GraphicsView::sixel, 8, 16, false, ""}},
    {"Foot",
     xtermFacts(),
     {{5, "\x1b[6;19;9t\x1b[?2;0;900;475S\x1b[?2026;2$y" + kFootAttributes}},
     {GraphicsView::sixel, 9, 19, true, ""}},
    {"Tmux", xtermFacts(), {{5, kTmuxAttributes}}, {GraphicsView::braille, 0, 0, false, ""}},
    {"VsCodeWithNoSizeAtAll",
     xtermFacts(),
     {{5, kVsCodeAttributes}},
     {GraphicsView::sixel, 10, 20, false, ""}},
    {"NoReplyAtAll", xtermFacts(), {}, {GraphicsView::braille, 0, 0, false, ""}},
    {"RepliesSplitAcrossReads",
     xtermFacts(),
     {{5, "\x1b_Gi=3"}, {40, "1;OK\x1b"}, {300, "\\\x1b[6;2"}, {310, "0;10t\x1b[?62"}, {320, ";c"}},
     {GraphicsView::kitty, 10, 20, false, ""}},
    {"RepliesAfterTheTimeoutAreIgnoredAndNoKeys",
     xtermFacts(),
     {{100, "ab"}, {1500, "\x1b[6;19;9t" + kFootAttributes}, {1600, "c"}},
     {GraphicsView::braille, 0, 0, false, "abc"}},
    {"RemoteLinkWaitsLonger",
     with(xtermFacts(), [](TerminalFacts& f) { f.environment.remote = true; }),
     {{2000, "\x1b[6;19;9t" + kFootAttributes}},
     {GraphicsView::sixel, 9, 19, false, ""}},
    {"KittyAnswerAfterTheAttributesIsNotKitty",
     xtermFacts(),
     {{5, kFootAttributes + kKittyOk}},
     {GraphicsView::sixel, 10, 20, false, ""}},
    {"KeysMixedIn",
     xtermFacts(),
     {{1, "q\x1b[A"},
      {5, kKittyOk + "x"},
      {6, "\x1b[6;20;10t\r"},
      {7, kKittyAttributes + "\x1b[B"}},
     {GraphicsView::kitty, 10, 20, false, "q<72>x\r<80>"}},
    {"SetViewSkipsTheQuestions",
     with(xtermFacts(), [](TerminalFacts& f) { f.environment.graphics = GraphicsView::blocks; }),
     {{5, kKittyOk + kKittyAttributes}},
     {GraphicsView::blocks, 0, 0, false, ""}},
    {"SetSixelWithoutSizes",
     with(xtermFacts(), [](TerminalFacts& f) { f.environment.graphics = GraphicsView::sixel; }),
     {},
     {GraphicsView::sixel, 10, 20, false, ""}},
    {"LinuxConsoleIsBlocks",
     with(xtermFacts(), [](TerminalFacts& f) { f.environment.term = "linux"; }),
     {},
     {GraphicsView::blocks, 0, 0, false, ""}},
    {"NotUtf8IsBlocks",
     with(xtermFacts(), [](TerminalFacts& f) { f.charset = Charset::ascii; }),
     {{5, kTmuxAttributes}},
     {GraphicsView::blocks, 0, 0, false, ""}},
    // Whole recorded rounds.
    {"KittyAsRecorded", xtermFacts(), {{5, kKittyRound}}, {GraphicsView::kitty, 9, 18, true, ""}},
    {"XtermAsVt340AsRecorded",
     xtermFacts(),
     {{5, kXtermVt340Round}},
     {GraphicsView::sixel, 6, 13, false, ""}},
    {"XtermAsRecorded", xtermFacts(), {{5, kXtermRound}}, {GraphicsView::braille, 0, 0, false, ""}},
    {"TmuxAsRecorded",
     with(withTerm("screen"), [](TerminalFacts& f) { f.environment.multiplexer = true; }),
     {{5, kTmuxRound}},
     {GraphicsView::braille, 0, 0, false, ""}},
    {"ScreenAsRecorded",
     with(withTerm("screen"), [](TerminalFacts& f) { f.environment.multiplexer = true; }),
     {{5, kScreenRound}},
     {GraphicsView::braille, 0, 0, false, ""}},
    // Behind a multiplexer the map is characters, whatever it lists: known by its reply alone
    // (a TERM set by hand, TMUX lost over ssh), by its TERM alone (an older tmux that does not
    // answer XTVERSION), or by TMUX or STY.
    {"TmuxWithSixelByItsName",
     xtermFacts(),
     {{5, kTmuxWithSixelRound}},
     {GraphicsView::braille, 0, 0, false, ""}},
    {"TmuxWithSixelByItsTerm",
     withTerm("tmux-256color"),
     {{5, "\x1b[?1;2;4c"}},
     {GraphicsView::braille, 0, 0, false, ""}},
    {"MultiplexerByItsEnvironment",
     with(xtermFacts(), [](TerminalFacts& f) { f.environment.multiplexer = true; }),
     {{5, "\x1b[?1;2;4c"}},
     {GraphicsView::braille, 0, 0, false, ""}},
    // WezTerm's kitty pictures are passed over for sixel; Konsole's geometry is a limit, not
    // its text area, and leaves its kitty pictures alone.
    {"WezTermPrefersSixel",
     xtermFacts(),
     {{5, kWezTermRound}},
     {GraphicsView::sixel, 10, 19, false, ""}},
    {"KonsoleKeepsKitty",
     xtermFacts(),
     {{5, kKonsoleRound}},
     {GraphicsView::kitty, 9, 19, false, ""}},
    // Windows Terminal draws sixel on a virtual 10 x 20 cell, whatever the window's pixels.
    {"WindowsTerminalSixelCell",
     with(xtermFacts(),
          [](TerminalFacts& f) {
            f.environment.windowsTerminal = true;
            f.window.pixelWidth = 1440;
            f.window.pixelHeight = 850;
          }),
     {{5, "\x1b[?61;4;6;7;14;21;22;23;24;28;32;42c"}},
     {GraphicsView::sixel, 10, 20, false, ""}},
    // Fractional cells: the text area is not columns x the reported cell, so no picture could
    // land on the cells; where it is, pictures.
    {"XtermJsCellsOf9025",
     xtermFacts(),
     {{5, kXtermJsRound9}},
     {GraphicsView::braille, 9, 18, false, ""}},
    {"XtermJsCellsOf7825",
     xtermFacts(),
     {{5, kXtermJsRound8}},
     {GraphicsView::braille, 8, 15, false, ""}},
    {"XtermJsWholeCells",
     xtermFacts(),
     {{5, kXtermJsRound10}},
     {GraphicsView::sixel, 10, 20, false, ""}},
    {"XtermJsWithoutGeometry",
     xtermFacts(),
     {{5, kXtermJsVersion + "\x1b[6;18;9t" + kVsCodeAttributes}},
     {GraphicsView::braille, 9, 18, false, ""}},
    {"FractionalCellsUnnamed",
     xtermFacts(),
     {{5, "\x1b[6;18;9t\x1b[?2;0;722;450S" + kVsCodeAttributes}},
     {GraphicsView::braille, 9, 18, false, ""}},
    {"FractionalCellsAsKittyPictures",
     xtermFacts(),
     {{5, kKittyOk + "\x1b[6;15;8t\x1b[?2;0;626;375S\x1b[?62;c"}},
     {GraphicsView::braille, 8, 15, false, ""}},
    {"CellsMatchTheTextArea",
     xtermFacts(),
     {{5, "\x1b[6;20;10t\x1b[?2;0;800;500S" + kVt340Attributes}},
     {GraphicsView::sixel, 10, 20, false, ""}},
    // xterm caps its geometry at 1000 x 1000: a wide window's is no text area, and its cells
    // come from the window's pixel size (which includes a border of 3).
    {"XtermCapsItsGeometry",
     with(xtermFacts(),
          [](TerminalFacts& f) {
            f.window.columns = 120;
            f.window.pixelWidth = 1086;
            f.window.pixelHeight = 481;
          }),
     {{5, "\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;1000;475S" + kVt340Attributes}},
     {GraphicsView::sixel, 9, 19, false, ""}},
    // Unnamed, the same capped geometry looks like the text area of cells a little narrower
    // than the window's: no pictures.
    {"CappedGeometryUnnamed",
     with(xtermFacts(),
          [](TerminalFacts& f) {
            f.window.columns = 120;
            f.window.pixelWidth = 1086;
            f.window.pixelHeight = 481;
          }),
     {{5, "\x1b[?2;0;1000;475S" + kVt340Attributes}},
     {GraphicsView::braille, 9, 19, false, ""}},
    {"ImplausibleWindowSizeIsIgnored",
     with(xtermFacts(),
          [](TerminalFacts& f) {
            f.window.pixelWidth = 80;
            f.window.pixelHeight = 25;
          }),
     {{5, kVsCodeAttributes}},
     {GraphicsView::sixel, 10, 20, false, ""}},
};

TEST(TerminalDescription, FromRecordedReplies) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(run(c.facts, c.reads)), describe(c.expected));
  }
}

TEST(TerminalDescription, WhenToAsk) {
  const struct {
    const char* name;
    TerminalFacts facts;
    bool asked;
  } cases[] = {
      {"xterm", xtermFacts(), true},
      {"empty TERM", with(xtermFacts(), [](TerminalFacts& f) { f.environment.term = ""; }), false},
      {"dumb", with(xtermFacts(), [](TerminalFacts& f) { f.environment.term = "dumb"; }), false},
      {"linux", with(xtermFacts(), [](TerminalFacts& f) { f.environment.term = "linux"; }), false},
      {"linux variant",
       with(xtermFacts(), [](TerminalFacts& f) { f.environment.term = "linux-16color"; }), false},
      {"linux-like name",
       with(xtermFacts(), [](TerminalFacts& f) { f.environment.term = "linuxish"; }), true},
      {"background", with(xtermFacts(), [](TerminalFacts& f) { f.background = true; }), false},
      {"view set",
       with(xtermFacts(), [](TerminalFacts& f) { f.environment.graphics = GraphicsView::braille; }),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(shouldQuery(c.facts), c.asked) << c.name;
}

TEST(TerminalDescription, QuestionsEndWithDeviceAttributes) {
  const std::string_view all = queryBytes(xtermFacts());
  EXPECT_EQ(all,
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[>0q\x1b[16t\x1b[?2;1;0S\x1b[?2026$p"
            "\x1b[c");
  // The kitty query is an APC string: Windows Terminal shows it as text, tmux makes it the
  // pane's title and screen its status line. They get the rest, which they answer or pass over.
  const std::string_view withoutKitty = "\x1b[>0q\x1b[16t\x1b[?2;1;0S\x1b[?2026$p\x1b[c";
  const struct {
    const char* name;
    TerminalFacts facts;
    std::string_view questions;
  } cases[] = {
      {"Windows Terminal",
       with(xtermFacts(), [](TerminalFacts& f) { f.environment.windowsTerminal = true; }),
       withoutKitty},
      {"TMUX or STY",
       with(xtermFacts(), [](TerminalFacts& f) { f.environment.multiplexer = true; }),
       withoutKitty},
      {"screen", withTerm("screen"), withoutKitty},
      {"screen-256color", withTerm("screen-256color"), withoutKitty},
      {"screen.xterm-256color", withTerm("screen.xterm-256color"), withoutKitty},
      {"tmux-256color", withTerm("tmux-256color"), withoutKitty},
      {"tmux", withTerm("tmux"), withoutKitty},
      {"screenish", withTerm("screenish"), all},
      {"xterm-256color", withTerm("xterm-256color"), all},
  };
  for (const auto& c : cases) EXPECT_EQ(queryBytes(c.facts), c.questions) << c.name;
  EXPECT_EQ(replyTimeout(xtermFacts()).count(), 1000);
  EXPECT_EQ(replyTimeout(with(xtermFacts(), [](TerminalFacts& f) { f.environment.remote = true; }))
                .count(),
            2500);
}

// An entry as libtinfo gives xterm-256color's: every capability the suite uses.
Terminfo xtermEntry() {
  return Terminfo{.found = true,
                  .colours = 256,
                  .bold = true,
                  .reverse = true,
                  .backgroundErase = true,
                  .cursorAddress = "\x1b[%i%p1%d;%p2%dH",
                  .eraseCharacters = "\x1b[%p1%dX",
                  .enterAltScreen = "\x1b[?1049h",
                  .showCursor = "\x1b[?12l\x1b[?25h",
                  .hideCursor = "\x1b[?25l",
                  .eraseLine = "\x1b[K",
                  .scrollRegion = "\x1b[%i%p1%d;%p2%dr",
                  .clearScreen = "\x1b[H\x1b[2J",
                  .lineDrawingSet = "qqxx",
                  .enterLineDrawing = "\x1b(0",
                  .leaveLineDrawing = "\x1b(B",
                  .leaveAltScreen = "\x1b[?1049l",
                  .keys = {{"\x1bOA", specialKey(scan::up)}}};
}

// What the terminal's entry, its locale and its type say, before and without any reply: each
// capability is one field of the description, made by the one function.
TEST(TerminalDescription, FromTheEntryTheLocaleAndTheType) {
  TerminalFacts facts = xtermFacts();
  facts.terminfo = xtermEntry();
  const struct {
    const char* name;
    TerminalFacts facts;
    TerminalDescription expected;
  } cases[] = {
      {"xterm",
       facts,
       {.colours = 256,
        .bold = true,
        .reverse = true,
        .bce = true,
        .showCursor = "\x1b[?12l\x1b[?25h",
        .hideCursor = "\x1b[?25l",
        .eraseLine = "\x1b[K",
        .scrollRegion = true,
        .enterAltScreen = "\x1b[?1049h",
        .leaveAltScreen = "\x1b[?1049l",
        .keys = {{"\x1bOA", specialKey(scan::up)}},
        .charset = Charset::utf8,
        .lines = lineDrawingFrom("qqxx", "\x1b(0", "\x1b(B")}},
      {"an entry without ech, bold, rev, csr, el, cursor hiding or an alternate screen",
       with(facts,
            [](TerminalFacts& f) {
              f.terminfo.colours = 8;
              f.terminfo.eraseCharacters.reset();
              f.terminfo.bold = f.terminfo.reverse = false;
              f.terminfo.scrollRegion.reset();
              f.terminfo.eraseLine.reset();
              f.terminfo.showCursor.reset();
              f.terminfo.hideCursor.reset();
              f.terminfo.enterAltScreen.reset();
              f.terminfo.leaveAltScreen.reset();
              f.terminfo.clearScreen = "\x1b[2J";
            }),
       {.colours = 8,
        .bold = false,
        .reverse = false,
        .bce = false,
        .showCursor = "",
        .hideCursor = "",
        .eraseLine = "",
        .scrollRegion = false,
        .enterAltScreen = "",
        .leaveAltScreen = "\x1b[2J",
        .keys = {{"\x1bOA", specialKey(scan::up)}},
        .charset = Charset::utf8,
        .lines = lineDrawingFrom("qqxx", "\x1b(0", "\x1b(B")}},
      {"no entry at all: 8 colours, no keys, the last frame cleared by hand",
       with(facts, [](TerminalFacts& f) { f.terminfo = Terminfo{}; }),
       {.colours = 8,
        .bce = false,
        .showCursor = "",
        .hideCursor = "",
        .eraseLine = "",
        .scrollRegion = false,
        .charset = Charset::utf8}},
      {"an ISO 8859-1 locale",
       with(facts, [](TerminalFacts& f) { f.charset = Charset::latin1; }),
       {.showCursor = "\x1b[?12l\x1b[?25h",
        .enterAltScreen = "\x1b[?1049h",
        .leaveAltScreen = "\x1b[?1049l",
        .keys = {{"\x1bOA", specialKey(scan::up)}},
        .charset = Charset::latin1,
        .lines = lineDrawingFrom("qqxx", "\x1b(0", "\x1b(B")}},
      {"a locale that cannot be loaded: ASCII",
       with(facts, [](TerminalFacts& f) { f.charset.reset(); }),
       {.showCursor = "\x1b[?12l\x1b[?25h",
        .enterAltScreen = "\x1b[?1049h",
        .leaveAltScreen = "\x1b[?1049l",
        .keys = {{"\x1bOA", specialKey(scan::up)}},
        .charset = Charset::ascii,
        .lines = lineDrawingFrom("qqxx", "\x1b(0", "\x1b(B")}},
      {"tmux by its TERM, Windows Terminal by WT_SESSION",
       with(facts,
            [](TerminalFacts& f) {
              f.environment.term = "tmux-256color";
              f.environment.windowsTerminal = true;
            }),
       {.showCursor = "\x1b[?12l\x1b[?25h",
        .enterAltScreen = "\x1b[?1049h",
        .leaveAltScreen = "\x1b[?1049l",
        .keys = {{"\x1bOA", specialKey(scan::up)}},
        .lines = lineDrawingFrom("qqxx", "\x1b(0", "\x1b(B"),
        .known = {.multiplexer = true, .sixelCell = {10, 20}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Before the replies: characters, whatever the setting, and no cell size.
    EXPECT_EQ(describeTerminal(c.facts, std::nullopt), c.expected);
  }
}

// The replies decide the view and the cell, and the name: the rest stays as the entry said.
TEST(TerminalDescription, RepliesAddTheViewTheCellAndTheName) {
  TerminalFacts facts = xtermFacts();
  facts.terminfo = xtermEntry();
  const std::vector<std::string> replies = {"\x1bP>|XTerm(379)\x1b\\", "\x1b[?2;0;480;325S",
                                            "\x1b[?2026;2$y", kVt340Attributes};
  TerminalDescription expected = describeTerminal(facts, std::nullopt);
  expected.view = GraphicsView::sixel;
  expected.cell = {6, 13};
  expected.synchronizedOutput = true;
  expected.name = "XTerm";
  expected.known.wholeCells = true;
  EXPECT_EQ(describeTerminal(facts, replies), expected);

  // A picture view the terminal tells no cell for is drawn on the common 10 x 20.
  const TerminalFacts kitty =
      with(facts, [](TerminalFacts& f) { f.environment.graphics = GraphicsView::kitty; });
  EXPECT_EQ(describeTerminal(kitty, std::vector<std::string>{}).cell, (CellSize{10, 20}));
}

TEST(TerminalDescription, ViewsByName) {
  const std::pair<std::string_view, std::optional<GraphicsView>> cases[] = {
      {"kitty", GraphicsView::kitty},
      {"sixel", GraphicsView::sixel},
      {"braille", GraphicsView::braille},
      {"blocks", GraphicsView::blocks},
      {"auto", std::nullopt},
      {"", std::nullopt},
      {"Kitty", std::nullopt},
      {"sixel ", std::nullopt},
  };
  for (const auto& [name, view] : cases) {
    EXPECT_EQ(graphicsViewNamed(name), view) << "'" << name << "'";
    if (view) {
      EXPECT_EQ(graphicsViewName(*view), name);
    }
  }
}

TEST(ReplyCollector, SettlesOnTheAttributesOrTheTimeout) {
  ReplyCollector collector(true, 100, std::chrono::milliseconds(1000));
  EXPECT_FALSE(collector.settled(100));
  EXPECT_EQ(collector.msLeft(600), 500);
  collector.take("\x1b[6;20;10t", 600);
  collector.take("\x1b[?62;c", 700);
  EXPECT_TRUE(collector.settled(700));
  EXPECT_EQ(collector.msLeft(700), 0);
  collector.take(kKittyOk, 710);  // after the round: not kept
  EXPECT_EQ(collector.replies(), (std::vector<std::string>{"\x1b[6;20;10t", "\x1b[?62;c"}));

  ReplyCollector silent(true, 0, std::chrono::milliseconds(1000));
  EXPECT_FALSE(silent.settled(999));
  EXPECT_TRUE(silent.settled(1000));
  EXPECT_TRUE(ReplyCollector(false, 0, std::chrono::milliseconds(1000)).settled(0));
}

}  // namespace
}  // namespace weather
