// The journal of print jobs. Every job lp has not yet taken is kept as a file of its own in a
// folder of the user's ($XDG_STATE_HOME/weather, else ~/.local/state/weather), written to disk
// before lp is started and removed once lp took the job or a fallback file holds it. So a job is
// safe from the moment it is complete, however the session ends: a session that was killed
// outright leaves its jobs there, and the next start moves them to the fallback file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/owned_fd.h"
#include "shell/print_notice.h"

namespace weather {

// The journal's folder: `stateHome`/weather where that is an absolute path, else
// `home`/.local/state/weather; nothing without a home. The two are the values of XDG_STATE_HOME
// and HOME, read by the executable.
std::optional<std::string> journalFolderFor(const std::optional<std::string>& stateHome,
                                            const std::optional<std::string>& home);

// The largest job the journal keeps. A chart is a few kilobytes; a larger entry is no job of the
// suite's, and a larger job goes to the fallback file at once.
inline constexpr std::size_t kLargestJournalJob = 16 * 1024 * 1024;

// An entry is a header line (a mark, the job's length and its checksum) and then the job's text,
// so that only a whole job the suite wrote is ever taken for one.
std::string journalEntry(std::string_view text);
// The job in `entry` when it is a whole entry the suite wrote, else nothing.
std::optional<std::string_view> journalJob(std::string_view entry);

// A running session's part of the journal. While the session runs it holds a lock on a file of
// its own there; jobs whose session holds no lock were left by a session that has ended.
class PrintJournal {
 public:
  // Nothing is created until the first job: a session that never prints leaves no trace.
  explicit PrintJournal(std::optional<std::string> folder);
  // Jobs still kept (no file could take them) stay for the next start.
  ~PrintJournal();
  PrintJournal(const PrintJournal&) = delete;
  PrintJournal& operator=(const PrintJournal&) = delete;

  // Writes `text` to disk as the session's next job; gives its entry's name, or nothing when the
  // journal cannot keep it (then problem() says why).
  std::optional<std::string> keep(std::string_view text);
  // Takes a job out of the journal: it reached lp or a file.
  void forget(const std::string& entry);
  // The journal's folder, as given.
  std::string folder() const { return folder_.value_or(""); }
  // Why the latest job the journal could not keep was not kept; empty while it kept every job.
  const std::string& problem() const { return problem_; }

 private:
  bool open();

  std::optional<std::string> folder_;
  OwnedFd dir_;
  OwnedFd lock_;
  std::string session_;
  std::uint64_t next_ = 0;
  std::string problem_;
  bool unusable_ = false;
};

// Moves the jobs that ended sessions left in the journal at `folder` to the first of `fallbacks`
// that takes them, oldest first, and says what became of them. Any number of starts may do this
// at once: each job is claimed by one of them before it is moved, so none is moved twice.
Recovery recoverJournal(const std::optional<std::string>& folder,
                        const std::vector<std::string>& fallbacks);

}  // namespace weather
