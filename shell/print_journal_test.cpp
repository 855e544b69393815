// The journal against what a user's state folder may hold or become: links, a file where the
// folder should be, a full disk, FIFOs and files named like jobs that the suite never wrote, and
// several starts moving the same held jobs at once.
#include "shell/print_journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/spooler.h"
#include "tests/support/stand_in_lp.h"
#include "tests/support/temp_dir.h"

namespace weather {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::readFile;
using testing::TempDir;
using testing::writeScript;

// Sessions as the journal names them: the start in nanoseconds (hexadecimal) and a process id.
// None of them holds a lock here, so each has ended.
const std::string kEnded = "0000000000000001-100";
const std::string kCrashedStart = "0000000000000002-200";

std::string jobName(const std::string& session, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%08d", number);
  return session + digits + ".job";
}

void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The job entries under `folder`, each as the job it holds ("?" for one that holds none).
std::vector<std::string> jobsIn(const std::string& folder) {
  std::vector<std::string> jobs;
  if (!fs::is_directory(folder)) return jobs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".job") continue;
    const std::string bytes = readFile(entry.path());
    const std::optional<std::string_view> job = journalJob(bytes);
    jobs.push_back(job ? std::string(*job) : "?");
  }
  return jobs;
}

std::size_t countWithExtension(const std::string& folder, std::string_view extension) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    count += entry.path().extension() == extension;
  return count;
}

// A file size limit stands for a full disk: writes past it fail even for root, which a folder
// without write permission would not stop.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    savedSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, savedSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t savedSignal_ = SIG_DFL;
};

// A folder that everyone may write in, as /tmp is.
std::string sharedFolder(const TempDir& dir) {
  fs::create_directory(dir / "shared");
  fs::permissions(dir / "shared", fs::perms::all);
  return dir / "shared";
}

constexpr std::string_view kChartLine =
    "WIND CHILL ON PAPER, FROM THE WEATHER SUITE: A LINE LONG ENOUGH FOR THE SIZE LIMIT";

TEST(PrintJournal, AJobTheJournalCannotKeepGoesToTheFallbackFileAtOnce) {
  struct Case {
    const char* name;
    // Makes the journal's folder unusable; gives the journal's path.
    std::function<std::string(const TempDir&)> spoil;
    std::function<std::string(const TempDir&)> problem;
    bool full = false;  // the disk fills up as the job is written
  };
  const Case cases[] = {
      {"the folder is a regular file",
       [](const TempDir& dir) {
         writeBytes(dir / "journal", "not a folder\n");
         return dir / "journal";
       },
       [](const TempDir& dir) { return dir / "journal" + " is not a folder"; }},
      {"a folder above it is a regular file",
       [](const TempDir& dir) {
         writeBytes(dir / "state", "not a folder\n");
         return dir / "state/weather";
       },
       [](const TempDir& dir) {
         return "cannot make " + (dir / "state/weather") + ": Not a directory";
       }},
      {"it is a link to a folder others can write in",
       [](const TempDir& dir) {
         fs::create_directory_symlink(sharedFolder(dir), dir / "journal");
         return dir / "journal";
       },
       [](const TempDir& dir) { return "others can write in " + (dir / "journal"); }},
      {"the disk is full", [](const TempDir& dir) { return dir / "journal"; },
       [](const TempDir& dir) {
         return "cannot write in " + (dir / "journal") + ": File too large";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string fallback = dir / "weather-printout.txt";
    // lp holds the job without taking it: a session killed now would lose it but for the file.
    PrintSpooler spooler(SpoolerSettings{.command = writeScript(dir, "lp", "exec sleep 60\n"),
                                         .searchPath = std::nullopt,
                                         .file = {},
                                         .fallbacks = {fallback},
                                         .journal = c.spoil(dir)});
    spooler.line(kChartLine);
    {
      // Room for the job in the fallback file, none for its entry in the journal.
      std::optional<FileSizeLimit> limit;
      if (c.full) limit.emplace(kChartLine.size() + 8);
      spooler.endJob();
    }
    EXPECT_EQ(spooler.outstanding(), 1u);
    EXPECT_EQ(readFile(fallback), std::string(kChartLine) + "\n");
    EXPECT_EQ(spooler.journalNotice(), "the journal could not keep 1 print job (" + c.problem(dir) +
                                           "), so it was put in " + fallback + " at once");
    spooler.stopOutstanding("the test is over");
    // Refused by lp in the end, it is in the file once.
    EXPECT_EQ(readFile(fallback), std::string(kChartLine) + "\n");
    EXPECT_EQ(spooler.report().kept, 1);
    EXPECT_EQ(spooler.report().lost, 0);
  }
}

TEST(PrintJournal, AJobNeitherTheJournalNorAFileCanKeepIsSaidToBeUnprotected) {
  TempDir dir;
  writeBytes(dir / "journal", "not a folder\n");
  const std::string gone = dir / "gone/weather-printout.txt";
  PrintSpooler spooler(SpoolerSettings{.command = testing::recordingLp(dir),
                                       .searchPath = std::nullopt,
                                       .file = {},
                                       .fallbacks = {gone},
                                       .journal = dir / "journal"});
  spooler.line("TAKEN BY LP ALL THE SAME");
  spooler.finish(10s);
  EXPECT_EQ(spooler.report().delivered, 1);
  EXPECT_EQ(spooler.journalNotice(),
            "the journal could not keep 1 print job (" + (dir / "journal") +
                " is not a folder), and it was kept nowhere while the printer had it: " + gone +
                " could not be written");
}

TEST(PrintJournal, LinksToTheFolderAreFollowedOnlyToAFolderClosedToOthers) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> journal;  // gives the journal's path
    std::string target;                                  // where its entries then are
    bool followed;
  };
  const Case cases[] = {
      {"a home on another disk",
       [](const TempDir& dir) {
         fs::create_directory(dir / "disk2");
         fs::create_directory_symlink(dir / "disk2", dir / "home");
         return dir / "home/.local/state/weather";
       },
       "disk2/.local/state/weather", true},
      {"the folder itself a link to a folder of the user's",
       [](const TempDir& dir) {
         fs::create_directory(dir / "disk2");
         fs::permissions(dir / "disk2", fs::perms::owner_all);
         fs::create_directory_symlink(dir / "disk2", dir / "journal");
         return dir / "journal";
       },
       "disk2", true},
      {"the folder itself a link to a folder others can write in",
       [](const TempDir& dir) {
         fs::create_directory_symlink(sharedFolder(dir), dir / "journal");
         return dir / "journal";
       },
       "shared", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string journal = c.journal(dir);
    {
      PrintJournal session(journal);
      EXPECT_EQ(session.keep("HELD\n").has_value(), c.followed) << session.problem();
    }  // it ends with the job held
    if (!c.followed) {
      // A job planted there is not taken for the user's own either.
      writeBytes(dir / c.target + "/" + jobName(kEnded, 0), journalEntry("PLANTED\n"));
    }
    EXPECT_EQ(jobsIn(dir / c.target),
              std::vector<std::string>{c.followed ? "HELD\n" : "PLANTED\n"});
    const Recovery recovery = recoverJournal(journal, {dir / "weather-printout.txt"});
    EXPECT_EQ(recovery.moved, c.followed ? 1 : 0);
    EXPECT_EQ(readFile(dir / "weather-printout.txt"), c.followed ? "HELD\n" : "");
  }
}

// Waits for every child up to `bound`; those still running then are killed. Gives whether all
// ended by themselves, each with status 0.
bool allEndWell(const std::vector<pid_t>& children, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool well = true;
  for (const pid_t child : children) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      ::usleep(10'000);
    }
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    well = well && ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return well;
}

TEST(PrintJournal, StartsAtTheSameInstantMoveEveryHeldJobExactlyOnce) {
  constexpr int kJobs = 1500;
  auto jobText = [](int number) { return "JOB " + std::to_string(number) + "\n"; };
  for (const int starts : {2, 4}) {
    SCOPED_TRACE(std::to_string(starts) + " starts");
    TempDir dir;
    const std::string journal = dir / "journal";
    fs::create_directory(journal);
    fs::permissions(journal, fs::perms::owner_all);
    // A session that ended with its jobs held (its lock is gone with it), and a start that was
    // killed while it moved them: it had claimed a third, and its lock file stayed.
    writeBytes(journal + "/" + kCrashedStart + ".lock", "");
    for (int number = 0; number < kJobs; ++number) {
      const std::string name = jobName(kEnded, number);
      writeBytes(journal + "/" + (number % 3 == 0 ? kCrashedStart + ".claim." + name : name),
                 journalEntry(jobText(number)));
    }
    // What a start that still runs has claimed is its own.
    const std::string running = "0000000000000003-300";
    writeBytes(journal + "/" + running + ".lock", "");
    const int runningLock = ::open((journal + "/" + running + ".lock").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(runningLock, LOCK_EX), 0);
    writeBytes(journal + "/" + running + ".claim." + jobName(kEnded, kJobs),
               journalEntry(jobText(kJobs)));

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int start = 0; start < starts; ++start) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(go[1]);
        char byte = 0;
        (void)!::read(go[0], &byte, 1);  // until every start is there
        recoverJournal(journal, {dir / ("printout-" + std::to_string(start) + ".txt")});
        ::_exit(0);
      }
      children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    ASSERT_TRUE(allEndWell(children, 120s));

    std::map<std::string, int> moved;
    for (int start = 0; start < starts; ++start) {
      std::istringstream lines(readFile(dir / ("printout-" + std::to_string(start) + ".txt")));
      for (std::string line; std::getline(lines, line);) ++moved[line + "\n"];
    }
    int twice = 0;
    int never = 0;
    for (int number = 0; number < kJobs; ++number) {
      twice += moved[jobText(number)] > 1;
      never += moved[jobText(number)] == 0;
    }
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(moved.size(), static_cast<std::size_t>(kJobs)) << "something else was moved";
    EXPECT_EQ(jobsIn(journal), std::vector<std::string>{jobText(kJobs)});
    // Only the running start's lock is left: the starts took theirs, and the killed one's went.
    EXPECT_EQ(countWithExtension(journal, ".lock"), 1u);
    ::close(runningLock);
  }
}

// Runs recovery in a child that cannot outlive `bound`; gives what it moved and found foreign,
// or nothing when it did not end by itself.
std::optional<std::pair<int, int>> recoverInChild(const std::string& journal,
                                                  const std::string& fallback) {
  int result[2];
  if (::pipe(result) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::alarm(10);
    const Recovery recovery = recoverJournal(journal, {fallback});
    const int counts[2] = {recovery.moved, recovery.foreign};
    (void)!::write(result[1], counts, sizeof counts);
    ::_exit(0);
  }
  ::close(result[1]);
  const bool ended = allEndWell({child}, 20s);
  int counts[2] = {-1, -1};
  const bool read = ::read(result[0], counts, sizeof counts) == sizeof counts;
  ::close(result[0]);
  if (!ended || !read) return std::nullopt;
  return std::make_pair(counts[0], counts[1]);
}

TEST(PrintJournal, NothingInTheFolderCanHoldTheStart) {
  struct Case {
    std::string fifo;
    bool foreign;  // named like a job, so said to be none of the suite's
  };
  const Case cases[] = {
      {"x.lock", false},         {"x.lock.part", false},         {"x.job", true},
      {kEnded + ".lock", false}, {kEnded + ".lock.part", false}, {jobName(kEnded, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    TempDir dir;
    const std::string journal = dir / "journal";
    fs::create_directory(journal);
    fs::permissions(journal, fs::perms::owner_all);
    writeBytes(journal + "/" + jobName(kEnded, 0), journalEntry("HELD\n"));
    ASSERT_EQ(::mkfifo((journal + "/" + c.fifo).c_str(), 0600), 0);
    const auto counts = recoverInChild(journal, dir / "weather-printout.txt");
    ASSERT_TRUE(counts.has_value()) << "recovery did not end by itself";
    EXPECT_EQ(counts->first, 1);
    EXPECT_EQ(counts->second, c.foreign ? 1 : 0);
    EXPECT_EQ(readFile(dir / "weather-printout.txt"), "HELD\n");
    EXPECT_TRUE(fs::is_fifo(journal + "/" + c.fifo));
  }
}

TEST(PrintJournal, OnlyWholeJobsTheSuiteWroteAreMovedAndTheRestIsLeftAndReported) {
  TempDir dir;
  const std::string journal = dir / "journal";
  fs::create_directory(journal);
  fs::permissions(journal, fs::perms::owner_all);
  writeBytes(journal + "/" + jobName(kEnded, 0), journalEntry("THE ONE JOB\n"));
  const std::string whole = journalEntry("A JOB OF SOME LENGTH\n");
  std::string corrupt = whole;
  corrupt[corrupt.size() - 2] ^= 1;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  };
  const Case cases[] = {
      {"no header, as a job in plain text",
       [](const std::string& path) { writeBytes(path, "JUST TEXT\n"); }},
      {"a changed byte", [&](const std::string& path) { writeBytes(path, corrupt); }},
      {"cut short",
       [&](const std::string& path) { writeBytes(path, whole.substr(0, whole.size() - 5)); }},
      {"longer than its header says",
       [&](const std::string& path) { writeBytes(path, whole + "MORE"); }},
      {"larger than any job",
       [](const std::string& path) {
         const std::string text(1000, 'x');
         writeBytes(path, journalEntry(text));
         fs::resize_file(path, kLargestJournalJob + 4096);
       }},
      {"a symbolic link to a whole entry",
       [&](const std::string& path) {
         writeBytes(dir / "elsewhere", journalEntry("NOT FROM HERE\n"));
         fs::create_symlink(dir / "elsewhere", path);
       }},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
  };
  std::map<std::string, fs::file_status> planted;
  std::map<std::string, std::string> bytes;
  int number = 1;
  for (const Case& c : cases) {
    const std::string path = journal + "/" + jobName(kEnded, number++);
    c.make(path);
    planted[path] = fs::symlink_status(path);
    if (fs::is_regular_file(fs::symlink_status(path))) bytes[path] = readFile(path);
  }
  // A name no session gives, on a whole entry.
  const std::string stray = journal + "/notes.job";
  writeBytes(stray, whole);
  bytes[stray] = whole;

  const Recovery recovery = recoverJournal(journal, {dir / "weather-printout.txt"});
  EXPECT_EQ(recovery.moved, 1);
  EXPECT_EQ(readFile(dir / "weather-printout.txt"), "THE ONE JOB\n");
  EXPECT_EQ(recovery.foreign, static_cast<int>(std::size(cases)) + 1);
  for (const auto& [path, status] : planted) {
    EXPECT_EQ(fs::symlink_status(path).type(), status.type()) << path;
  }
  for (const auto& [path, content] : bytes) EXPECT_TRUE(readFile(path) == content) << path;
  EXPECT_EQ(foreignNotice(recovery),
            "8 files in " + journal +
                " are named like print jobs but are none the suite wrote; they were left where "
                "they are");
}

TEST(PrintJournal, AnEntryIsTakenForAJobOnlyWhole) {
  const std::string entry = journalEntry("ONE\nTWO\n");
  EXPECT_TRUE(entry.starts_with("weather-job 1 0000000000000008 ")) << entry;
  EXPECT_EQ(journalJob(entry), "ONE\nTWO\n");
  EXPECT_EQ(journalJob(journalEntry("")), "");
  for (std::size_t at = 0; at < entry.size(); ++at) {
    EXPECT_FALSE(journalJob(entry.substr(0, at)).has_value()) << "cut at " << at;
    std::string changed = entry;
    changed[at] ^= 1;
    EXPECT_FALSE(journalJob(changed).has_value()) << "changed at " << at;
  }
  EXPECT_FALSE(journalJob(entry + "\n").has_value());
}

}  // namespace
}  // namespace weather
