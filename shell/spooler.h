// The printer behind the printer lines. What a program prints between two waits for input is one
// job; at the next wait it is written to the journal and handed to the system's `lp` (started
// without a shell, in a session of its own, so the user's LPDEST or PRINTER picks the queue and
// nothing of lp reaches the terminal). A job lp cannot take is appended to a fallback file, and
// the suite says where when it ends: a printed line is never lost, and a printer fault never
// stops or hangs the dialogue.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/lp_process.h"
#include "shell/print_journal.h"
#include "shell/print_notice.h"

namespace weather {

struct SpoolerSettings {
  // The command a job is handed to, looked up in the absolute folders of PATH; its standard
  // input is the job's text.
  std::string command = "lp";
  // The PATH value `command` is looked up on; with none, the system's folders are searched.
  std::optional<std::string> searchPath;
  // When not empty, every job is appended to this file instead of going to the spooler.
  std::string file;
  // Where a job goes when neither the spooler nor `file` takes it, tried in order.
  std::vector<std::string> fallbacks;
  // Where jobs wait until lp has taken them. Without one (no home), or when it cannot keep a
  // job, the job goes to a fallback file at once as well.
  std::optional<std::string> journal;
};

// What the printer takes from the environment; the executable reads it and hands it down.
struct PrinterPlaces {
  std::string printerFile;                // WEATHER_PRINTER; empty: lp
  std::optional<std::string> searchPath;  // PATH, where lp is looked up
  std::optional<std::string> home;        // HOME
  std::optional<std::string> stateHome;   // XDG_STATE_HOME
};

// `lp` on the search path, or the printer file when it is not empty; the fallbacks are
// weather-printout.txt in the current directory, then in the home folder; the journal under the
// state home or the home folder.
SpoolerSettings spoolerSettingsFor(const PrinterPlaces& places);

// How long the suite waits, at its end, for lp processes still busy with a job; shorter when the
// terminal has gone away, since the session around it is ending too.
inline constexpr std::chrono::milliseconds kPrinterExitWait{5000};
inline constexpr std::chrono::milliseconds kPrinterExitWaitTerminalGone{1000};

class PrintSpooler {
 public:
  explicit PrintSpooler(SpoolerSettings settings);
  // Jobs still with the spooler are waited for, as at the suite's end.
  ~PrintSpooler();
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;

  // One printer line, as code-page-437 bytes, added to the current job.
  void line(std::string_view cp437Line);
  // Ends the current job and submits it; an empty job is no job. Never blocks for long: the job
  // is written to the journal, and lp gets the text through a pipe made large enough to take it
  // at once.
  void endJob();
  // Takes the news of submitted jobs: what is left of their text is written, ended lp processes
  // are reaped, and a job that lp refused goes to the fallback. Never blocks.
  void poll();
  // Waits until every submitted job is settled, `bound` has passed, or `stopWaiting` says so
  // (it is asked every few milliseconds). Gives whether every job is settled.
  bool settleWithin(std::chrono::milliseconds bound,
                    const std::function<bool()>& stopWaiting = nullptr);
  // Ends the lp processes still busy; their jobs go to the fallback, with `why` as the reason.
  void stopOutstanding(const std::string& why);
  // Ends the current job, waits up to `bound` for every submission, and stops the rest.
  void finish(std::chrono::milliseconds bound);

  // Jobs handed to lp and not yet settled.
  std::size_t outstanding() const { return submissions_.size(); }
  const PrintReport& report() const { return report_; }
  std::string notice() const { return printNotice(report_); }
  std::string journalNotice() const { return weather::journalNotice(report_); }

 private:
  // One job handed to lp and not yet settled.
  struct Submission {
    std::string text;
    std::size_t written = 0;
    std::optional<std::string> entry;  // its entry in the journal
    // The fallback file that took it at once, the journal having failed to keep it.
    std::optional<std::string> copiedTo;
    LpProcess lp;
    std::string failure;  // why the job missed lp, when lp's status cannot tell
    bool ended = false;   // lp has ended, or never started
  };

  void submit(std::string text);
  // Settles the ended submissions at the front, in the order their jobs were printed, so a
  // fallback file holds the jobs in that order too.
  void settleInOrder();
  void settle(Submission& submission);
  std::string whyMissed(const Submission& submission) const;
  // Makes a job the journal could not keep safe all the same; gives the file that took it.
  std::optional<std::string> copyAtOnce(const std::string& text);
  void missed(const std::string& text, const std::string& reason, std::optional<std::string> entry,
              const std::optional<std::string>& copiedTo = std::nullopt);
  void waitForNews(std::chrono::milliseconds timeout);
  std::string commandName() const;

  SpoolerSettings settings_;
  PrintJournal journal_;
  std::string job_;
  std::deque<Submission> submissions_;
  PrintReport report_;
};

}  // namespace weather
