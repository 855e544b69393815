// Print files against what a user can name or plant: FIFOs with and without a reader, devices,
// folders, symbolic links, a file that can take only part of a job; and the chain of fallback
// files.
#include "printer/print_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace weather {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kJob = "A CHART\n";

TEST(AppendToFile, TakesOnlyWhatCannotHoldTheDialogue) {
  TempDir dir;
  std::ofstream(dir / "regular") << "EARLIER\n";
  std::ofstream(dir / "someone-elses") << "PRIVATE\n";
  ::mkfifo((dir / "fifo").c_str(), 0600);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "someone-elses", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  // A FIFO with a reader that never reads, and a job larger than its pipe.
  ::mkfifo((dir / "full-fifo").c_str(), 0600);
  const int reader = ::open((dir / "full-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string bigJob(1024 * 1024, '#');

  struct Case {
    const char* name;
    std::string path;
    PrintFile kind;
    std::string_view text;
    std::optional<std::string> problem;  // nothing: the job was appended
  };
  const Case cases[] = {
      {"a regular file", dir / "regular", PrintFile::own, kJob, std::nullopt},
      {"a new file", dir / "new", PrintFile::own, kJob, std::nullopt},
      {"a named link to a file", dir / "link", PrintFile::named, kJob, std::nullopt},
      {"a FIFO nobody reads", dir / "fifo", PrintFile::named, kJob,
       dir / "fifo" + " has no reader"},
      {"a FIFO that stopped reading", dir / "full-fifo", PrintFile::named, bigJob,
       dir / "full-fifo" + " did not take the job at once"},
      {"a folder", dir / "folder", PrintFile::named, kJob, dir / "folder" + " is a folder"},
      {"a link planted as the fallback", dir / "link", PrintFile::own, kJob,
       dir / "link" + " is a symbolic link"},
      {"a dangling link planted as the fallback", dir / "dangling", PrintFile::own, kJob,
       dir / "dangling" + " is a symbolic link"},
      {"a device as the fallback", "/dev/null", PrintFile::own, kJob,
       "/dev/null is not a regular file"},
      {"a FIFO as the fallback", dir / "fifo", PrintFile::own, kJob,
       dir / "fifo" + " has no reader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    EXPECT_EQ(appendToFile(c.path, c.text, c.kind), c.problem);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  }
  ::close(reader);
  EXPECT_EQ(readFile(dir / "regular"), "EARLIER\nA CHART\n");
  EXPECT_EQ(readFile(dir / "new"), kJob);
  EXPECT_EQ(readFile(dir / "someone-elses"), "PRIVATE\nA CHART\n");  // named: the user's choice
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// A file that can take only part of a job (the file size limit here) keeps none of it.
TEST(AppendToFile, AJobThatDoesNotFitLeavesTheFileAsItWas) {
  TempDir dir;
  std::ofstream(dir / "paper.txt") << "EARLIER\n";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto problem = appendToFile(dir / "paper.txt", std::string(10'000, '#'), PrintFile::own);
    ::_exit(problem && problem->find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no problem, or another one";
  EXPECT_EQ(readFile(dir / "paper.txt"), "EARLIER\n");
}

// The first fallback file that takes a job holds it; the rest are not touched.
TEST(AppendToFallback, TheFirstFileThatTakesTheJobHoldsIt) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  const std::string here = dir / "weather-printout.txt";
  const std::string home = dir / "home.txt";
  EXPECT_EQ(appendToFallback({dir / "folder", here, home}, kJob), here);
  EXPECT_EQ(appendToFallback({here, home}, kJob), here);
  EXPECT_EQ(readFile(here), "A CHART\nA CHART\n");
  EXPECT_FALSE(fs::exists(home));
  EXPECT_EQ(appendToFallback({dir / "folder", "/dev/null"}, kJob), std::nullopt);
  EXPECT_EQ(appendToFallback({}, kJob), std::nullopt);
}

}  // namespace
}  // namespace weather
