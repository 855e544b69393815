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
  facts.term = "xterm-256color";
  facts.columns = 80;
  facts.rows = 25;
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
  Outcome outcome{d.view, d.cellWidth, d.cellHeight, d.synchronizedOutput, {}};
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

TerminalFacts with(TerminalFacts facts, auto change) {
  change(facts);
  return facts;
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
            f.pixelWidth = 726;
            f.pixelHeight = 481;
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
            f.pixelWidth = 640;
            f.pixelHeight = 400;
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
     with(xtermFacts(), [](TerminalFacts& f) { f.remote = true; }),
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
     with(xtermFacts(), [](TerminalFacts& f) { f.setting = GraphicsView::blocks; }),
     {{5, kKittyOk + kKittyAttributes}},
     {GraphicsView::blocks, 0, 0, false, ""}},
    {"SetSixelWithoutSizes",
     with(xtermFacts(), [](TerminalFacts& f) { f.setting = GraphicsView::sixel; }),
     {},
     {GraphicsView::sixel, 10, 20, false, ""}},
    {"LinuxConsoleIsBlocks",
     with(xtermFacts(), [](TerminalFacts& f) { f.term = "linux"; }),
     {},
     {GraphicsView::blocks, 0, 0, false, ""}},
    {"NotUtf8IsBlocks",
     with(xtermFacts(), [](TerminalFacts& f) { f.utf8 = false; }),
     {{5, kTmuxAttributes}},
     {GraphicsView::blocks, 0, 0, false, ""}},
    {"ImplausibleWindowSizeIsIgnored",
     with(xtermFacts(),
          [](TerminalFacts& f) {
            f.pixelWidth = 80;
            f.pixelHeight = 25;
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
      {"empty TERM", with(xtermFacts(), [](TerminalFacts& f) { f.term = ""; }), false},
      {"dumb", with(xtermFacts(), [](TerminalFacts& f) { f.term = "dumb"; }), false},
      {"linux", with(xtermFacts(), [](TerminalFacts& f) { f.term = "linux"; }), false},
      {"linux variant", with(xtermFacts(), [](TerminalFacts& f) { f.term = "linux-16color"; }),
       false},
      {"linux-like name", with(xtermFacts(), [](TerminalFacts& f) { f.term = "linuxish"; }), true},
      {"background", with(xtermFacts(), [](TerminalFacts& f) { f.background = true; }), false},
      {"view set", with(xtermFacts(), [](TerminalFacts& f) { f.setting = GraphicsView::braille; }),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(shouldQuery(c.facts), c.asked) << c.name;
}

TEST(TerminalDescription, QuestionsEndWithDeviceAttributes) {
  const std::string_view all = queryBytes(xtermFacts());
  EXPECT_EQ(all,
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[?2;1;0S\x1b[?2026$p\x1b[c");
  // Windows Terminal shows the kitty query as text: it is left out there.
  const std::string_view windows =
      queryBytes(with(xtermFacts(), [](TerminalFacts& f) { f.windowsTerminal = true; }));
  EXPECT_EQ(windows, "\x1b[16t\x1b[?2;1;0S\x1b[?2026$p\x1b[c");
  EXPECT_EQ(replyTimeout(xtermFacts()).count(), 1000);
  EXPECT_EQ(replyTimeout(with(xtermFacts(), [](TerminalFacts& f) { f.remote = true; })).count(),
            2500);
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
