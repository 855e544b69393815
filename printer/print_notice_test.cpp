// The printer's notices: their wording for every mix of kept, held and lost jobs, and the
// plain-text rule that keeps lp's words and folder names from acting on the terminal.
#include "printer/print_notice.h"

#include <gtest/gtest.h>

namespace weather {
namespace {

PrintReport report(int kept, int held, int lost, std::vector<std::string> keptIn,
                   std::string reason) {
  return PrintReport{.delivered = 1,
                     .kept = kept,
                     .held = held,
                     .lost = lost,
                     .keptIn = std::move(keptIn),
                     .tried = {"/w/p.txt", "/h/p.txt"},
                     .heldIn = "/h/.local/state/weather",
                     .reason = std::move(reason),
                     .copiedTo = {},
                     .journalProblem = {}};
}

TEST(PrintNotice, SaysHowManyJobsMissedThePrinterAndWhereTheyAre) {
  struct Case {
    PrintReport report;
    std::string_view notice;
  };
  const Case cases[] = {
      {report(0, 0, 0, {}, ""), ""},
      {report(1, 0, 0, {"/w/p.txt"}, "lp was not found"),
       "the printer could not take 1 print job (lp was not found); it is in /w/p.txt"},
      {report(3, 0, 0, {"/w/p.txt", "/h/p.txt"}, "r"),
       "the printer could not take 3 print jobs (r); they are in /w/p.txt and /h/p.txt"},
      {report(0, 0, 2, {}, "r"),
       "the printer could not take 2 print jobs (r), and they are lost: /w/p.txt and /h/p.txt "
       "could not be written"},
      {report(2, 0, 1, {"/w/p.txt"}, "r"),
       "the printer could not take 3 print jobs (r); 2 are in /w/p.txt, 1 lost: /w/p.txt and "
       "/h/p.txt could not be written"},
      {report(0, 1, 0, {}, "r"),
       "the printer could not take 1 print job (r); it is kept in /h/.local/state/weather until a "
       "later start can write a file: /w/p.txt and /h/p.txt could not be written"},
      {report(1, 2, 1, {"/h/p.txt"}, "r"),
       "the printer could not take 4 print jobs (r); 1 is in /h/p.txt, 2 are kept in "
       "/h/.local/state/weather until a later start can write a file, 1 lost: /w/p.txt and "
       "/h/p.txt could not be written"},
      // lp's word reaches the user as plain text, on the notice's one line.
      {report(1, 0, 0, {"/w/p.txt"}, "lp: \x1b]0;owned\x07no queue\r\n"),
       "the printer could not take 1 print job (lp: ?]0;owned?no queue??"
       "); it is in /w/p.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(printNotice(c.report), c.notice);
}

TEST(RecoveryNotice, SaysWhereJobsLeftByAnEndedSessionAreNow) {
  struct Case {
    Recovery recovery;
    std::string_view notice;
  };
  const Case cases[] = {
      {{.moved = 0, .left = 0, .movedTo = {}, .journal = "/j"}, ""},
      {{.moved = 1, .left = 0, .movedTo = {"/w/p.txt"}, .journal = "/j"},
       "1 print job left by a session that ended without warning is now in /w/p.txt"},
      {{.moved = 2, .left = 1, .movedTo = {"/w/p.txt"}, .journal = "/j"},
       "3 print jobs left by a session that ended without warning: 2 are now in /w/p.txt, 1 is "
       "still in /j (no weather-printout.txt could be written)"},
      {{.moved = 0, .left = 2, .movedTo = {}, .journal = "/j"},
       "2 print jobs left by a session that ended without warning are still in /j (no "
       "weather-printout.txt could be written)"},
  };
  for (const Case& c : cases) EXPECT_EQ(recoveryNotice(c.recovery), c.notice);
}

TEST(JournalNotice, SaysWhatBecameOfJobsTheJournalCouldNotKeep) {
  auto unkept = [](int copied, int unprotected) {
    PrintReport report;
    report.tried = {"/w/p.txt", "/h/p.txt"};
    report.copied = copied;
    report.unprotected = unprotected;
    if (copied > 0) report.copiedTo = {"/w/p.txt"};
    report.journalProblem = "others can write in /s/weather";
    return report;
  };
  struct Case {
    PrintReport report;
    std::string_view notice;
  };
  const Case cases[] = {
      {unkept(0, 0), ""},
      {unkept(1, 0),
       "the journal could not keep 1 print job (others can write in /s/weather), so it was put "
       "in /w/p.txt at once"},
      {unkept(2, 0),
       "the journal could not keep 2 print jobs (others can write in /s/weather), so they were "
       "put in /w/p.txt at once"},
      {unkept(0, 1),
       "the journal could not keep 1 print job (others can write in /s/weather), and it was kept "
       "nowhere while the printer had it: /w/p.txt and /h/p.txt could not be written"},
      {unkept(2, 3),
       "the journal could not keep 5 print jobs (others can write in /s/weather): 2 were put in "
       "/w/p.txt at once, 3 were kept nowhere while the printer had them: /w/p.txt and /h/p.txt "
       "could not be written"},
  };
  for (const Case& c : cases) EXPECT_EQ(journalNotice(c.report), c.notice);
}

TEST(ForeignNotice, SaysOnceWhatWasLeftInTheJournal) {
  auto found = [](int foreign) {
    Recovery recovery;
    recovery.journal = "/j";
    recovery.foreign = foreign;
    return recovery;
  };
  EXPECT_EQ(foreignNotice(found(0)), "");
  EXPECT_EQ(foreignNotice(found(1)),
            "1 file in /j is named like a print job but is none the suite wrote; it was left "
            "where it is");
  EXPECT_EQ(foreignNotice(found(10)),
            "10 files in /j are named like print jobs but are none the suite wrote; they were "
            "left where they are");
}

TEST(PlainLine, LeavesNothingThatATerminalWouldAct) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    std::string_view line;
  };
  const Case cases[] = {
      {"/home/ann/weather-printout.txt", 100, "/home/ann/weather-printout.txt"},
      {"caf\xC3\xA9 -20\xC2\xB0 \xE2\x95\x94", 100, "caf\xC3\xA9 -20\xC2\xB0 \xE2\x95\x94"},
      {"\x1b[2J\x1b]2;title\x07", 100, "?[2J?]2;title?"},
      {"one\ntwo\rthree\tfour\x7f", 100, "one?two?three?four?"},
      {"C1 as UTF-8: \xC2\x9B"
       "2J, as a byte: \x9B"
       "2J",
       100, "C1 as UTF-8: ?2J, as a byte: ?2J"},
      {"broken \xC3 \xE2\x95 \xF5\x80\x80\x80 \xED\xA0\x80 \xC0\xAF", 100,
       "broken ? ?? ???? ??? ??"},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghijk", 10, "abcdefg..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9\xC3\xA9..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plainLine(c.text, c.limit), c.line) << c.text;
  }
  EXPECT_EQ(plainLine(std::string(100'000, '#')).size(), kNoticeLength);
}

}  // namespace
}  // namespace weather
