#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "shell/cp437.h"

namespace weather {
namespace {

using namespace std::string_literals;

using Keys = std::vector<Key>;

// Keys named the way a reader of a failure message thinks of them.
std::string describe(const Key& key) {
  if (isSpecialKey(key)) {
    const auto code = static_cast<std::uint8_t>(key[1]);
    switch (code) {
      case scan::up:
        return "Up";
      case scan::down:
        return "Down";
      case scan::left:
        return "Left";
      case scan::right:
        return "Right";
      case scan::home:
        return "Home";
      case scan::end:
        return "End";
      case scan::pageUp:
        return "PgUp";
      case scan::pageDown:
        return "PgDn";
      case scan::insert:
        return "Ins";
      case scan::del:
        return "Del";
      case scan::f11:
        return "F11";
      case scan::f12:
        return "F12";
      default:
        break;
    }
    if (code >= scan::f1 && code < scan::f1 + 10) return "F" + std::to_string(code - scan::f1 + 1);
    return "scan" + std::to_string(code);
  }
  if (key.size() != 1) return "bad(" + std::to_string(key.size()) + " chars)";
  const auto c = static_cast<unsigned char>(key[0]);
  switch (c) {
    case kEnter:
      return "Enter";
    case kBackspace:
      return "Bksp";
    case kEscape:
      return "Esc";
    case kTab:
      return "Tab";
    default:
      break;
  }
  if (c < 0x20) return "^" + std::string(1, static_cast<char>(c + '@'));
  if (c < 0x7F) return "'" + key + "'";
  char text[8];
  std::snprintf(text, sizeof text, "#%u", c);
  return text;
}

std::string describe(const Keys& keys) {
  std::string text = "[";
  for (const Key& key : keys) text += (text.size() > 1 ? " " : "") + describe(key);
  return text + "]";
}

Key ch(char c) {
  return Key(1, c);
}
Key cp437(int byte) {
  return Key(1, static_cast<char>(byte));
}
Key fn(int n) {
  return specialKey(static_cast<std::uint8_t>(scan::f1 + n - 1));
}

const Key up = specialKey(scan::up);
const Key down = specialKey(scan::down);
const Key left = specialKey(scan::left);
const Key right = specialKey(scan::right);
const Key home = specialKey(scan::home);
const Key end = specialKey(scan::end);
const Key pgUp = specialKey(scan::pageUp);
const Key pgDn = specialKey(scan::pageDown);
const Key ins = specialKey(scan::insert);
const Key del = specialKey(scan::del);
const Key f11 = specialKey(scan::f11);
const Key f12 = specialKey(scan::f12);
const Key enter = ch(kEnter);
const Key esc = ch(kEscape);
const Key bksp = ch(kBackspace);
const Key tab = ch(kTab);
const Key bad = ch('?');

using Extra = std::vector<std::pair<std::string, Key>>;
using Replies = std::vector<std::string>;

// Replies shown with Escape as "^[" and BEL as "^G", each in braces.
std::string describeReplies(const Replies& replies) {
  std::string text;
  for (const std::string& reply : replies) {
    text += "{";
    for (char c : reply) {
      text += c == '\x1b' ? std::string("^[") : c == '\a' ? std::string("^G") : std::string(1, c);
    }
    text += "}";
  }
  return text;
}

// Keys and replies in one line, for comparing a whole outcome at once.
std::string describe(const Keys& keys, const Replies& replies) {
  return describe(keys) + " " + describeReplies(replies);
}

// Feeds the pieces at one instant, then lets every timeout pass.
std::string decode(const std::vector<std::string>& pieces, const Extra& extra = {}) {
  KeyDecoder decoder(extra);
  Keys keys;
  Replies replies;
  for (const std::string& piece : pieces) decoder.feed(piece, 0, keys, replies);
  decoder.tick(1000, keys, replies);
  return describe(keys, replies);
}

// The same bytes give the same keys and replies whole, cut in two at every position, and byte
// by byte.
void expectSameInEverySplit(const std::string& bytes, const Keys& expected, const Extra& extra = {},
                            const Replies& replies = {}) {
  const std::string want = describe(expected, replies);
  EXPECT_EQ(decode({bytes}, extra), want) << "whole";
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    EXPECT_EQ(decode({bytes.substr(0, cut), bytes.substr(cut)}, extra), want) << "cut at " << cut;
  }
  std::vector<std::string> single;
  for (char c : bytes) single.emplace_back(1, c);
  EXPECT_EQ(decode(single, extra), want) << "byte by byte";
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
  Replies replies = {};
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

const Case kCases[] = {
    // Ordinary bytes.
    {"Printable", "aZ5 ~", {ch('a'), ch('Z'), ch('5'), ch(' '), ch('~')}},
    {"CarriageReturn", "\r", {enter}},
    {"LineFeed", "\n", {enter}},
    {"CrLfIsOneEnter", "\r\n", {enter}},
    {"CrCr", "\r\r", {enter, enter}},
    {"LfCr", "\n\r", {enter, enter}},
    {"CrLfLf", "\r\n\n", {enter, enter}},
    {"Backspaces", "\x7f\b", {bksp, bksp}},
    {"Tab", "\t", {tab}},
    {"CtrlLetters", "\x01\x03\x1a", {ch(1), ch(3), ch(26)}},
    {"CtrlAt", "\0"s, {specialKey(3)}},

    // xterm family.
    {"CsiCursor", "\033[A\033[B\033[C\033[D\033[H\033[F", {up, down, right, left, home, end}},
    {"Ss3Cursor", "\033OA\033OB\033OC\033OD\033OH\033OF", {up, down, right, left, home, end}},
    {"Ss3F1ToF4", "\033OP\033OQ\033OR\033OS", {fn(1), fn(2), fn(3), fn(4)}},
    {"TildeEditing",
     "\033[1~\033[2~\033[3~\033[4~\033[5~\033[6~\033[7~\033[8~",
     {home, ins, del, end, pgUp, pgDn, home, end}},
    {"TildeFunction",
     "\033[11~\033[12~\033[13~\033[14~\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~\033[23~"
     "\033[24~",
     {fn(1), fn(2), fn(3), fn(4), fn(5), fn(6), fn(7), fn(8), fn(9), fn(10), f11, f12}},
    {"Modified",
     "\033[1;5A\033[1;2D\033[3;2~\033[15;5~\033[1;2P\033[1;5H\033[1;3F\033[24;8~",
     {up, left, del, fn(5), fn(1), home, end, f12}},
    {"ShiftTab", "\033[Z", {specialKey(15)}},
    {"KeypadApplicationMode",
     "\033OM\033Op\033Oy\033Ok\033Oj",
     {enter, ch('0'), ch('9'), ch('+'), ch('*')}},

    // linux console.
    {"LinuxFunction",
     "\033[[A\033[[B\033[[C\033[[D\033[[E\033[1~\033[4~",
     {fn(1), fn(2), fn(3), fn(4), fn(5), home, end}},

    // rxvt.
    {"RxvtModifiedTilde",
     "\033[2^\033[3$\033[5@\033[7~\033[8~\033[7$\033[11^\033[24$",
     {ins, del, pgUp, home, end, home, fn(1), f12}},
    {"RxvtModifiedArrows",
     "\033Oa\033Ob\033Oc\033Od\033[a\033[b\033[c\033[d",
     {up, down, right, left, up, down, right, left}},

    // Sequences that are not keys vanish whole.
    {"UnknownCsi",
     "\033[99~a\033[25~b\033[Ic\033[Ed\033[~e",
     {ch('a'), ch('b'), ch('c'), ch('d'), ch('e')}},
    {"MouseReports", "\033[<0;12;7Mx\033[<0;12;7my", {ch('x'), ch('y')}},
    // The old mouse report: "ESC [ M" and three raw bytes (button, column, row), each any byte.
    {"OldMouseClick", "\033[M #1a\033[M##1b", {ch('a'), ch('b')}},
    {"OldMouseReportOfAnyBytes",
     "\033[M\x60\xff\xc3"
     "c\033[M\r\033\x7f"
     "d\033[M\0\0\0e"s,
     {ch('c'), ch('d'), ch('e')}},
    {"OldMouseReportThenKey", "\033[M !!\033[A", {up}},
    {"OldMouseReportCutAtEnd", "x\033[M #", {ch('x')}},
    {"ModeReply", "\033[?1;2$yz", {ch('z')}, {"\033[?1;2$y"}},
    {"UnknownSs3", "\033OZq", {ch('q')}},
    {"OverLongCsi", "\033[" + std::string(200, '1') + "Ax", {ch('x')}},
    {"OverLongRxvt", "\033[" + std::string(200, '1') + "$x", {ch('x')}},
    {"OverLongCsiCutByControl", "\033[" + std::string(200, '1') + "\r", {enter}},
    {"OverLongSs3", "\033O" + std::string(200, '5') + "Py", {ch('y')}},

    // The terminal's replies to questions: never keys, handed out whole.
    {"KittyGraphicsReply", "\033_Gi=31;OK\033\\", {}, {"\033_Gi=31;OK\033\\"}},
    {"DecrqssReply", "\033P1$r0;1m\033\\", {}, {"\033P1$r0;1m\033\\"}},
    {"OscReplyEndedByBel", "\033]11;rgb:0000/0000/0000\a", {}, {"\033]11;rgb:0000/0000/0000\a"}},
    {"OscReplyEndedBySt",
     "\033]11;rgb:ffff/ffff/ffff\033\\",
     {},
     {"\033]11;rgb:ffff/ffff/ffff\033\\"}},
    {"BelEndsOnlyOsc", "\033P\ax\033\\", {}, {"\033P\ax\033\\"}},
    {"SosAndPmAreDropped", "\033Xab\033\\\033^cd\033\\e", {ch('e')}},
    {"CsiReplies",
     "\033[?62;4;22c\033[6;19;9t\033[4;475;720t\033[?2;0;720;475S\033[?2026;2$y",
     {},
     {"\033[?62;4;22c", "\033[6;19;9t", "\033[4;475;720t", "\033[?2;0;720;475S", "\033[?2026;2$y"}},
    {"LongestAttributesReply",
     "\033[?64;1;2;6;9;15;16;17;18;21;22;28c",
     {},
     {"\033[?64;1;2;6;9;15;16;17;18;21;22;28c"}},
    {"ShiftF4IsNoReply", "\033[1;2S\033[2026;1$y", {fn(4)}, {"\033[2026;1$y"}},
    {"KeysAroundReplies",
     "a\033[A\033_Gi=31;OK\033\\b\033[?62;c\r",
     {ch('a'), up, ch('b'), enter},
     {"\033_Gi=31;OK\033\\", "\033[?62;c"}},
    // Printable bytes, arrows and Enter inside a string are the string's, never keys.
    {"KeyLikeBytesInsideAString", "\033_Ga\r\x7f[A~\033\\", {}, {"\033_Ga\r\x7f[A~\033\\"}},
    // An Escape that is not ST ends the string unfinished: dropped, and the sequence counts.
    {"StringCutBySequence", "\033_Gi=31\033[Ax", {up, ch('x')}},
    {"StringCutAtEnd", "\033P1$r0;1", {}},
    {"StringCutAfterEscapeAtEnd", "\033]11;rgb\033", {}},
    {"OverLongStringDroppedToItsEnd",
     "\033_G" + std::string(5000, 'A') + "\033\\x\033]1;" + std::string(5000, 'B') + "\ay",
     {ch('x'), ch('y')}},
    {"LongestString",
     "\033_G" + std::string(4090, 'A') + "\033\\",
     {},
     {"\033_G" + std::string(4090, 'A') + "\033\\"}},
    // A string's opening byte alone is Alt and that key, as a user types it.
    {"AltStringOpenersAlone", "\033P", {ch('P')}},
    {"AltStringOpenerThenEscape", "\033]\033", {ch(']'), esc}},
    {"AltStringOpenerThenSequence", "\033X\033[B", {ch('X'), down}},

    // Escape before other bytes.
    {"AltChords", "\033a\033Z\033 \033~", {ch('a'), ch('Z'), ch(' '), ch('~')}},
    {"AltControl", "\033\r\033\x7f", {enter, bksp}},
    {"AltTypedCharacter", "\033\xc3\xa9", {cp437(130)}},
    {"EscapeEscape", "\033\033", {esc, esc}},
    {"EscapeThenSequence", "\033\033[A", {esc, up}},
    {"SequenceCutByEscape", "\033[1\033[B", {down}},
    {"SequenceCutByControl", "\033[\t\033O\r", {tab, enter}},
    {"SequenceCutByUtf8", "\033[2\xc3\xa9", {cp437(130)}},
    {"LoneEscapeAtEnd", "\033", {esc}},
    {"PartialCsiAtEnd", "\033[1;5", {esc}},
    {"PartialSs3AtEnd", "\033O", {esc}},
    {"PartialLinuxAtEnd", "\033[[", {esc}},
    {"Mixed", "a\033[Ab\033OPc\r", {ch('a'), up, ch('b'), fn(1), ch('c'), enter}},

    // Typed characters arrive as UTF-8.
    {"Utf8Latin", "\xc3\xa9\xc3\x87", {cp437(130), cp437(128)}},
    {"Utf8BoxDrawing", "\xe2\x95\x90\xe2\x95\x94", {cp437(205), cp437(201)}},
    {"Utf8DegreeAndNoBreakSpace", "\xc2\xb0\xc2\xa0", {cp437(248), cp437(255)}},
    {"Utf8Emoji", "\xf0\x9f\x98\x80", {bad}},
    {"Utf8NoTwin", "\xe4\xb8\xad", {bad}},
    {"Utf8SymbolOfAControlByte", "\xe2\x99\xa5\xe2\x86\x90\xe2\x8c\x82", {bad, bad, bad}},
    {"Utf8C1Control", "\xc2\x9b", {bad}},
    {"Utf8BytesNeverUsed", "\xff\xfe\xf8", {bad, bad, bad}},
    {"Utf8StrayContinuations", "\x80\xbf", {bad, bad}},
    {"Utf8Overlong", "\xc0\xaf\xe0\x80\xaf\xc1\xbf", {bad, bad, bad}},
    {"Utf8Surrogate", "\xed\xa0\x80", {bad}},
    {"Utf8PastUnicode", "\xf4\x90\x80\x80\xf7\xbf\xbf\xbf", {bad, bad}},
    {"Utf8CutShort",
     "\xc3"
     "a\xe2\x95\033[A",
     {bad, ch('a'), bad, up}},
    {"Utf8CutAtEnd", "\xe2\x95", {bad}},
};

class KeyDecoderCases : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderCases, DecodesTheSameInEverySplit) {
  expectSameInEverySplit(GetParam().bytes, GetParam().keys, {}, GetParam().replies);
}

INSTANTIATE_TEST_SUITE_P(Bytes, KeyDecoderCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(KeyDecoder, EveryCharacterTypedGivesItsOwnByte) {
  for (int c = 0x20; c < 0x100; ++c) {
    if (c == 0x7F) continue;
    std::string typed;
    appendUtf8(typed, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(decode({typed}), describe(Keys{cp437(c)}, {})) << "byte " << c;
  }
}

// In a Latin-1 locale a typed character is one byte: é (0xE9) is the code page's 0x82, a sign
// the code page lacks is '?', and the C1 bytes are no characters.
TEST(KeyDecoder, Latin1TypingGivesTheCodePagesCharacters) {
  KeyDecoder decoder;
  decoder.readLatin1(true);
  std::vector<Key> keys;
  decoder.feed("a\xe9\xb0\xa4\x85\x1b[A", 0, keys);
  EXPECT_EQ(keys, (std::vector<Key>{"a", Key(1, '\x82'), Key(1, '\xf8'), "?", "?",
                                    specialKey(scan::up)}));
}

struct ExtraCase {
  const char* name;
  Extra extra;
  std::string bytes;
  Keys keys;
  Replies replies = {};
};

TEST(KeyDecoder, ExtraSequences) {
  const ExtraCase cases[] = {
      {"ExactMatchBeatsBuiltIn", {{"\033[A", f12}}, "\033[A\033[B", {f12, down}},
      {"UnknownToBuiltIns",
       {{"\033A", up}, {"\033[25~", fn(1)}},
       "\033A\033[25~\033B",
       {up, fn(1), ch('B')}},
      {"LongerThanBuiltIn",
       {{"\033ab", fn(10)}},
       "\033ab\033ac\033a",
       {fn(10), ch('a'), ch('c'), ch('a')}},
      {"LongerThanBuiltInCutByEscape", {{"\033[Ax", f11}}, "\033[A\033[Ax", {up, f11}},
      {"SingleBytesAndEmptyIgnored", {{"\b", left}, {"\033", up}, {"", up}}, "\b\033", {bksp, esc}},
      {"FirstListingCounts", {{"\033[A", fn(1)}, {"\033[A", fn(2)}}, "\033[A", {fn(1)}},
      // Where the terminal's entry names "ESC [ M" as a key, it is that key.
      {"ListedKeyBeatsOldMouseReport", {{"\033[M", fn(1)}}, "\033[Mab", {fn(1), ch('a'), ch('b')}},
      {"LongerListedKeyAfterOldMouseReport",
       {{"\033[Mxyz!", fn(2)}},
       "\033[Mxyz!\033[Mxyza",
       {fn(2), ch('a')}},
      // An entry listing the start of a reply as a key: the reply is still a reply, and the
      // entry's key counts once what follows cannot make one.
      {"ReplyBeatsAnEntryThatBeginsIt",
       {{"\033[", up}, {"\033[B", down}},
       "\033[?62;22c\033[A\033[5\033[B\033[6;20;10t\033[",
       {up, ch('A'), up, ch('5'), down, up},
       {"\033[?62;22c", "\033[6;20;10t"}},
      {"ReplyBeatsAnEntryThatIsItsOpening",
       {{"\033P", fn(1)}, {"\033_", fn(2)}},
       "\033P>|xterm(390)\033\\\033_Gi=31;OK\033\\\033P\033[B\033_",
       {fn(1), down, fn(2)},
       {"\033P>|xterm(390)\033\\", "\033_Gi=31;OK\033\\"}},
  };
  for (const ExtraCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameInEverySplit(c.bytes, c.keys, c.extra, c.replies);
  }
}

// A string's opening bytes alone are Alt and that letter as often as the start of a reply: they
// wait the Escape timeout, not the string's, so a key typed right after stays a key.
TEST(KeyDecoderTiming, StringOpenerAloneWaitsOnlyTheEscapeTimeout) {
  for (const char opener : {'P', '_', ']', 'X', '^'}) {
    SCOPED_TRACE(std::string("ESC ") + opener);
    KeyDecoder decoder;
    Keys keys;
    Replies replies;
    decoder.feed(std::string("\033") + opener, 100, keys, replies);
    EXPECT_EQ(decoder.msUntilDeadline(100), kEscapeTimeoutMs);
    decoder.tick(100 + kEscapeTimeoutMs - 1, keys, replies);
    EXPECT_EQ(describe(keys, replies), "[] ");
    decoder.tick(100 + kEscapeTimeoutMs, keys, replies);
    EXPECT_EQ(describe(keys, replies), describe(Keys{ch(opener)}, {}));
    EXPECT_EQ(decoder.msUntilDeadline(100 + kEscapeTimeoutMs), -1);
    decoder.feed("x", 100 + kEscapeTimeoutMs + 1, keys, replies);
    EXPECT_EQ(describe(keys, replies), describe(Keys{ch(opener), ch('x')}, {}));
  }
}

// One step of a timed run: bytes fed or a tick at a time, a question asked or answered, the
// deadline looked at, or the keys (and replies) so far compared.
struct Step {
  enum Do : std::uint8_t { feed, tick, expectReplies, stopExpecting, deadline, keys, outcome };
  Do what;
  std::int64_t ms = 0;
  std::string bytes = {};  // feed: the bytes; keys, outcome: what describe() gives
  int wait = 0;            // deadline: what msUntilDeadline(ms) gives
};

Step feedAt(std::int64_t ms, std::string bytes) {
  return {.what = Step::feed, .ms = ms, .bytes = std::move(bytes)};
}
Step tickAt(std::int64_t ms) {
  return {.what = Step::tick, .ms = ms};
}
Step repliesUntil(std::int64_t ms) {
  return {.what = Step::expectReplies, .ms = ms};
}
Step answered() {
  return {.what = Step::stopExpecting};
}
Step deadlineAt(std::int64_t ms, std::int64_t wait) {
  return {.what = Step::deadline, .ms = ms, .wait = static_cast<int>(wait)};
}
// The keys so far, replies aside.
Step keysSoFar(std::string keys) {
  return {.what = Step::keys, .bytes = std::move(keys)};
}
// The keys and the replies so far.
Step outcomeSoFar(std::string outcome) {
  return {.what = Step::outcome, .bytes = std::move(outcome)};
}

struct TimedCase {
  const char* name;
  std::vector<Step> steps;
};

TEST(KeyDecoderTiming, StepsAtTheirTimes) {
  const TimedCase cases[] = {
      {"LoneEscapeWaitsForTheTimeout",
       {deadlineAt(0, -1), feedAt(100, "\033"), deadlineAt(100, 25), tickAt(124), keysSoFar("[]"),
        deadlineAt(124, 1), tickAt(125), keysSoFar("[Esc]"), deadlineAt(125, -1)}},
      {"OverdueDeadlineIsZero", {feedAt(0, "\033["), deadlineAt(1000, 0)}},
      // Each byte that extends the sequence restarts the wait.
      {"SequenceInPiecesWithinTheWindow",
       {feedAt(0, "\033"), feedAt(20, "["), tickAt(40), deadlineAt(40, 5), feedAt(44, "A"),
        keysSoFar("[Up]"), deadlineAt(44, -1)}},
      // No tick in between: the feed settles the Escape first.
      {"BytesAfterTheTimeoutStandAlone",
       {feedAt(0, "\033"), feedAt(30, "[A"), keysSoFar("[Esc '[' 'A']")}},
      {"PartialSequenceAtTheTimeoutIsEscape",
       {feedAt(0, "\033[1;5"), tickAt(25), feedAt(26, "A"), keysSoFar("[Esc 'A']")}},
      // A byte too late to belong to the report is a typed key.
      {"OldMouseReportCutShortIsDroppedAtTheTimeout",
       {feedAt(0, "\033[M #"), deadlineAt(0, 25), tickAt(25), deadlineAt(25, -1), feedAt(30, "1"),
        keysSoFar("['1']")}},
      // Past the Escape timeout a string still waits: it has more than its opening bytes.
      {"ReplyOverASlowLinkStaysWhole",
       {feedAt(0, "\033_Gi=31;O"), deadlineAt(100, kStringTimeoutMs - 100), feedAt(300, "K\033"),
        feedAt(700, "\\"), outcomeSoFar("[] {^[_Gi=31;OK^[\\}"), deadlineAt(700, -1)}},
      // What is typed afterwards is a key again.
      {"StringThatStopsComingIsDropped",
       {feedAt(0, "\033P1$r0;"), tickAt(kStringTimeoutMs - 1), deadlineAt(kStringTimeoutMs - 1, 1),
        tickAt(kStringTimeoutMs), deadlineAt(kStringTimeoutMs, -1),
        feedAt(kStringTimeoutMs + 10, "x"), outcomeSoFar("['x'] ")}},
      {"LateCsiReplyIsStillNoKey",
       {feedAt(0, "a"), feedAt(60'000, "\033[?62;4;22cb"),
        outcomeSoFar("['a' 'b'] {^[[?62;4;22c}")}},
      // A lone Escape is not held for replies. Once the answers are in, the held bytes are
      // overdue and settled as an Escape; a string waits for the later of its own timeout and
      // the replies' time.
      {"DeadlineWhileRepliesAreExpected",
       {repliesUntil(1000), feedAt(100, "\033"), deadlineAt(100, kEscapeTimeoutMs),
        feedAt(110, "["), deadlineAt(110, 890), answered(), deadlineAt(200, 0), tickAt(200),
        outcomeSoFar("[Esc] "), repliesUntil(2500), feedAt(300, "\033_Gi=31"),
        deadlineAt(300, 2200), repliesUntil(500), deadlineAt(300, kStringTimeoutMs)}},
      // A line feed long after a carriage return is a key of its own.
      {"CrLfAcrossFeeds",
       {feedAt(0, "\r"), feedAt(5, "\n"), keysSoFar("[Enter]"), feedAt(100, "\r"),
        feedAt(200, "\n"), keysSoFar("[Enter Enter Enter]")}},
      // The rest of the second character never came.
      {"Utf8AcrossFeeds",
       {feedAt(0, "\xe2"), deadlineAt(0, 25), feedAt(10, "\x95"), feedAt(20, "\x90"),
        keysSoFar("[#205]"), feedAt(30, "\xe2\x95"), tickAt(55), keysSoFar("[#205 '?']")}},
  };
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    Keys keys;
    Replies replies;
    for (std::size_t at = 0; at < c.steps.size(); ++at) {
      const Step& step = c.steps[at];
      SCOPED_TRACE("step " + std::to_string(at + 1));
      switch (step.what) {
        case Step::feed:
          decoder.feed(step.bytes, step.ms, keys, replies);
          break;
        case Step::tick:
          decoder.tick(step.ms, keys, replies);
          break;
        case Step::expectReplies:
          decoder.expectReplies(step.ms);
          break;
        case Step::stopExpecting:
          decoder.stopExpectingReplies();
          break;
        case Step::deadline:
          EXPECT_EQ(decoder.msUntilDeadline(step.ms), step.wait) << "at " << step.ms << " ms";
          break;
        case Step::keys:
          EXPECT_EQ(describe(keys), step.bytes);
          break;
        case Step::outcome:
          EXPECT_EQ(describe(keys, replies), step.bytes);
          break;
      }
    }
  }
}

// Reads at their times; empty bytes are a wait that ended with nothing.
using Reads = std::vector<std::pair<std::int64_t, std::string>>;

struct ExpectingCase {
  const char* name;
  std::int64_t repliesUntilMs;  // -1: no question outstanding
  Reads reads;
  Keys keys;
  Replies replies = {};
  Extra extra = {};
};

// While replies are expected (until 1 s here), a reply cut anywhere after its opening bytes
// arrives whole however slowly its pieces come; keys around it stay keys, in order; what turns
// out to be no reply is keys as usual; and once the wait runs out, or when no question is
// outstanding, held bytes are settled as they always were.
TEST(KeyDecoderTiming, WhileRepliesAreExpected) {
  Reads byteByByte{{0, "\033["}};
  for (char c : std::string("?62;22c"))
    byteByByte.emplace_back(byteByByte.size() * 100, std::string(1, c));
  const Keys typedReply{ch('?'), ch('6'), ch('2'), ch(';'), ch('2'), ch('2'), ch('c')};
  Keys escapeThenTypedReply{esc};
  escapeThenTypedReply.insert(escapeThenTypedReply.end(), typedReply.begin(), typedReply.end());
  const Extra upIsEscBracket{{"\033[", up}};
  const ExpectingCase cases[] = {
      {"SplitAfterItsOpening", 1000, {{0, "\033["}, {60, "?62;22c"}}, {}, {"\033[?62;22c"}},
      {"ByteByByte", 1000, byteByByte, {}, {"\033[?62;22c"}},
      {"CellSizeInPieces", 1000, {{0, "\033[6;2"}, {300, "0;10t"}}, {}, {"\033[6;20;10t"}},
      {"KittyReplyAfterItsOpening",
       1000,
       {{0, "\033_"}, {400, "Gi=31;OK\033\\"}},
       {},
       {"\033_Gi=31;OK\033\\"}},
      {"NameReplyAfterItsOpening",
       1000,
       {{0, "\033P"}, {200, ">|xterm(390)\033"}, {700, "\\"}},
       {},
       {"\033P>|xterm(390)\033\\"}},
      // Over a remote link the wait is longer than a string's own timeout.
      {"StringPausingPastItsOwnTimeout",
       2500,
       {{0, "\033_Gi=31"}, {800, ";OK\033\\"}},
       {},
       {"\033_Gi=31;OK\033\\"}},
      {"KeysAround", 1000, {{0, "a\033["}, {80, "?62;22cb"}}, {ch('a'), ch('b')}, {"\033[?62;22c"}},
      {"HeldToTheLastMoment",
       1000,
       {{0, "\033["}, {999, ""}, {999, "?62;22c"}},
       {},
       {"\033[?62;22c"}},
      {"NoReplyAfterAll", 1000, {{0, "\033["}, {300, "A"}, {310, "x"}}, {up, ch('x')}},
      {"NoReplyAfterAllCutByEnter", 1000, {{0, "\033[1"}, {300, "\r"}}, {enter}},
      {"WaitRanOut", 1000, {{0, "\033["}, {1000, ""}, {1000, "?62;22c"}}, escapeThenTypedReply},
      {"AltPWhenTheWaitRunsOut", 1000, {{0, "\033P"}, {1000, ""}, {1000, "x"}}, {ch('P'), ch('x')}},
      // A lone Escape is the Escape key after the Escape timeout, question or not.
      {"LoneEscape", 1000, {{0, "\033"}, {25, ""}, {30, "[A"}}, {esc, ch('['), ch('A')}},
      {"NoQuestion", -1, {{0, "\033["}, {25, ""}, {30, "?62;22c"}}, escapeThenTypedReply},
      {"QuestionLongOver",
       100,
       {{200, "\033["}, {225, ""}, {230, "?62;22c"}},
       escapeThenTypedReply},
      // An entry whose Up is "ESC [": a reply in pieces is no Up, and Up alone is Up once no
      // reply can follow it: after the Escape timeout without a question, else when the wait
      // runs out.
      {"EntryBeginningAReply",
       1000,
       {{0, "\033["}, {60, "?62;22c"}},
       {},
       {"\033[?62;22c"},
       upIsEscBracket},
      {"EntryKeyWithoutAQuestion",
       -1,
       {{0, "\033["}, {25, ""}, {26, "t"}},
       {up, ch('t')},
       {},
       upIsEscBracket},
      {"EntryKeyWhenTheWaitRunsOut",
       1000,
       {{0, "\033["}, {1000, ""}, {1000, "t"}},
       {up, ch('t')},
       {},
       upIsEscBracket},
  };
  for (const ExpectingCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(c.extra);
    if (c.repliesUntilMs >= 0) decoder.expectReplies(c.repliesUntilMs);
    Keys keys;
    Replies replies;
    for (const auto& [ms, bytes] : c.reads) {
      if (bytes.empty()) {
        decoder.tick(ms, keys, replies);
      } else {
        decoder.feed(bytes, ms, keys, replies);
      }
    }
    decoder.tick(10'000, keys, replies);
    EXPECT_EQ(describe(keys, replies), describe(c.keys, c.replies));
  }
}

void expectWellFormed(const Keys& keys) {
  for (const Key& key : keys) {
    ASSERT_TRUE(key.size() == 1 || isSpecialKey(key)) << describe(key);
  }
}

TEST(KeyDecoderRobustness, RandomBytesInRandomSplits) {
  std::mt19937 random(20240611);
  const std::string likely =
      "\033\033\033[[O;;0123456789~$^@ABCDPQabcdZ\r\n\xc3\xe2\x95\x80_]X\\\\\a?tcSy";
  std::int64_t now = 0;
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
      bytes += random() % 2 ? likely[random() % likely.size()] : static_cast<char>(random() % 256);
    }
    KeyDecoder decoder({{"\033[1;5A", up}, {"\033Ox", fn(3)}, {"\033ab", fn(10)}});
    Keys keys;
    Replies replies;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = std::min<std::size_t>(1 + random() % 16, bytes.size() - at);
      now += random() % 30;
      decoder.feed(std::string_view(bytes).substr(at, length), now, keys, replies);
      at += length;
      const int wait = decoder.msUntilDeadline(now);
      ASSERT_GE(wait, -1);
      ASSERT_LE(wait, kStringTimeoutMs);
      if (random() % 4 == 0) decoder.tick(now += random() % 30, keys, replies);
    }
    decoder.tick(now + 1000, keys, replies);
    EXPECT_EQ(decoder.msUntilDeadline(now + 1000), -1);
    expectWellFormed(keys);
    for (const std::string& reply : replies) {
      ASSERT_LE(reply.size(), kMaxReply);
      ASSERT_EQ(reply[0], '\033');
    }
  }
}

TEST(KeyDecoderRobustness, EndlessSequenceIsDroppedInLinearTime) {
  // A million parameter bytes: held bytes never grow past a small cap, and none leaks as a key.
  const std::string bytes = "\033[" + std::string(1'000'000, '1') + "Ax";
  KeyDecoder decoder;
  Keys keys;
  for (std::size_t at = 0; at < bytes.size(); at += 4096) {
    decoder.feed(std::string_view(bytes).substr(at, 4096), 0, keys);
  }
  EXPECT_EQ(describe(keys), "['x']");
}

}  // namespace
}  // namespace weather
