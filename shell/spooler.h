// The print spooler behind the printer lines. What a program prints between two waits for input
// is one job; at the next wait it is handed to the system's `lp` (started without a shell, in a
// session of its own, so the user's LPDEST or PRINTER picks the queue and nothing of lp reaches
// the terminal). A job that lp cannot take is appended to a file, and the suite says where when
// it ends: a printed line is never lost, and a printer fault never stops or hangs the dialogue.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace weather {

struct SpoolerSettings {
  // The command a job is handed to, looked up on PATH; its standard input is the job's text.
  std::string command = "lp";
  // When not empty, every job is appended to this file instead of going to the spooler.
  std::string file;
  // Where a job goes when neither the spooler nor `file` takes it, tried in order.
  std::vector<std::string> fallbacks;
};

// `lp`, or WEATHER_PRINTER as the file; the fallbacks are weather-printout.txt in the current
// directory, then in $HOME.
SpoolerSettings spoolerSettingsFromEnvironment();

// How long the suite waits, at its end, for lp processes still busy with a job.
inline constexpr std::chrono::milliseconds kPrinterExitWait{5000};

// What became of the jobs so far.
struct PrintReport {
  int delivered = 0;                // taken by the spooler, or appended to the settings' file
  int kept = 0;                     // appended to a fallback file instead
  int lost = 0;                     // no file could be written either
  std::vector<std::string> keptIn;  // the fallback files used, in order of first use
  std::vector<std::string> tried;   // the fallback files, for the notice when one is lost
  std::string reason;               // why the first job missed the printer
};

// The line for the user when some job missed the printer, else empty.
std::string printNotice(const PrintReport& report);

class PrintSpooler {
 public:
  explicit PrintSpooler(SpoolerSettings settings);
  // Jobs still with the spooler are waited for, as at the suite's end.
  ~PrintSpooler();
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;

  // One printer line, as code-page-437 bytes, added to the current job.
  void line(std::string_view cp437Line);
  // Ends the current job and submits it; an empty job is no job. Never blocks for long: lp gets
  // the text through a pipe that is made large enough to take it at once.
  void endJob();
  // Takes the news of submitted jobs: what is left of their text is written, ended lp processes
  // are reaped, and a job that lp refused goes to the fallback. Never blocks.
  void poll();
  // Ends the current job and waits up to `bound` for every submission; lp processes still busy
  // then are ended and their jobs kept in the fallback.
  void finish(std::chrono::milliseconds bound);

  // Jobs handed to lp and not yet settled.
  std::size_t outstanding() const { return submissions_.size(); }
  const PrintReport& report() const { return report_; }
  std::string notice() const { return printNotice(report_); }

 private:
  // One job handed to lp and not yet settled.
  struct Submission {
    pid_t pid = -1;   // -1: lp never started
    int input = -1;   // the write end of lp's standard input; -1 once all is written
    int errors = -1;  // the read end of lp's standard error; -1 once it ended
    std::string text;
    std::size_t written = 0;
    std::string errorText;  // the last of what lp said, for the reason
    bool broken = false;    // lp stopped reading before the job was whole
    bool ended = false;     // lp has ended, or never started
    int status = -1;        // lp's wait status; -1 when it is not known
    std::string failure;    // why the job missed lp, when lp's status cannot tell
  };

  void submit(std::string text);
  void feed(Submission& submission);
  void drainErrors(Submission& submission);
  // Settles the ended submissions at the front, in the order their jobs were printed, so a
  // fallback file holds the jobs in that order too.
  void settleInOrder();
  void settle(const Submission& submission);
  void missed(const std::string& text, const std::string& reason);
  void waitForNews(std::chrono::milliseconds timeout);
  void stop(Submission& submission);
  std::string commandName() const;

  SpoolerSettings settings_;
  std::string job_;
  std::deque<Submission> submissions_;
  PrintReport report_;
};

// Appends `text` to the file at `path`; on failure gives the reason, else an empty text.
std::string appendToFile(const std::string& path, std::string_view text);

}  // namespace weather
