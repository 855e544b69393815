// What the suite tells the user about printing once the terminal is given back: how many jobs
// missed the printer, why, and where they are. The line is plain text whatever lp or a folder's
// name holds, so nothing in it can act on the user's terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace weather {

// What became of the jobs so far.
struct PrintReport {
  int delivered = 0;                // taken by the spooler, or appended to the printer file
  int kept = 0;                     // appended to a fallback file instead
  int held = 0;                     // no fallback file could be written; left in the journal
  int lost = 0;                     // kept nowhere
  std::vector<std::string> keptIn;  // the fallback files used, in order of first use
  std::vector<std::string> tried;   // the fallback files, for the notice when one is missed
  std::string heldIn;               // the journal's folder
  std::string reason;               // why the first job missed the printer
  // Jobs the journal could not keep: put in a fallback file at once instead, so that no ending of
  // the suite loses them, or kept nowhere while lp had them when no fallback file could be
  // written either.
  int copied = 0;
  int unprotected = 0;
  std::vector<std::string> copiedTo;  // the fallback files used for them
  std::string journalProblem;         // why the journal could not keep the first of them
};

// A span of time in a notice: whole seconds as "5 s", else "1500 ms".
std::string durationText(std::chrono::milliseconds span);

// The line for the user while the suite's end waits for the printer: up to `bound`, for
// `outstanding` jobs.
std::string waitingNotice(std::chrono::milliseconds bound, std::size_t outstanding);

// The line for the user when some job missed the printer, else empty.
std::string printNotice(const PrintReport& report);

// The line for the user when the journal could not keep some job, else empty.
std::string journalNotice(const PrintReport& report);

// Jobs an earlier session left in the journal (it ended without warning), and what became of
// them at this start.
struct Recovery {
  int moved = 0;                     // appended to a fallback file and taken out of the journal
  int left = 0;                      // still in the journal: no fallback file could be written
  std::vector<std::string> movedTo;  // the fallback files used
  std::string journal;               // the journal's folder
  int foreign = 0;  // named like jobs there, but no whole job the suite wrote: left alone
};

// The line for the user about jobs found in the journal, else empty.
std::string recoveryNotice(const Recovery& recovery);

// The line for the user about what the journal holds that is no job of the suite's, else empty.
std::string foreignNotice(const Recovery& recovery);

// The longest notice line, in characters.
inline constexpr std::size_t kNoticeLength = 1000;

// `text` as one line of plain text for a terminal: every control character (C0, DEL, C1, a line
// end) and every byte that is not UTF-8 becomes "?", and a text longer than `limit` characters
// is cut, ending in "...".
std::string plainLine(std::string_view text, std::size_t limit = kNoticeLength);

}  // namespace weather
