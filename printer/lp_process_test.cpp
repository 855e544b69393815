// Where lp is looked for, and what the suite must do for lp's exit status to reach it.
#include "printer/lp_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "printer/spooler.h"
#include "tests/support/temp_dir.h"

namespace weather {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(FindCommand, LooksOnlyInAbsoluteFolders) {
  TempDir dir;
  fs::create_directory(dir / "bin");
  for (const std::string& path : {dir / "lp", dir / "bin/lp"}) {
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  fs::create_directory(dir / "bin/folder-lp");
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());  // an lp in the current folder must never be found
  struct Case {
    std::optional<std::string> path;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {":", std::nullopt},
      {".", std::nullopt},
      {"/nonexistent:", std::nullopt},
      {"bin", std::nullopt},
      {"::" + dir / "bin", dir / "bin/lp"},
      {dir / "bin/:", dir / "bin/lp"},
  };
  for (const Case& c : cases) EXPECT_EQ(findCommand("lp", c.path), c.found) << *c.path;
  EXPECT_EQ(findCommand("folder-lp", dir / "bin"), std::nullopt);
  EXPECT_EQ(findCommand(dir / "lp", ""), dir / "lp");  // a path is taken as it is
  const std::optional<std::string> sh = findCommand("sh", std::nullopt);
  EXPECT_TRUE(sh == "/usr/bin/sh" || sh == "/bin/sh") << sh.value_or("(none)");
  fs::current_path(saved);
}

// An inherited "ignore SIGCHLD" is undone only by the named call the executable makes, and then
// lp's status is seen; the spooler does not quietly change the process's setting.
TEST(KeepChildStatuses, GivesSigchldItsDefaultSoLpsStatusIsSeen) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGCHLD, SIG_IGN);
    bool untouched = false;
    {
      const PrintSpooler spooler(SpoolerSettings{});
      untouched = ::signal(SIGCHLD, SIG_IGN) == SIG_IGN;  // still ignored
    }
    keepChildStatuses();
    const bool restored = ::signal(SIGCHLD, SIG_DFL) == SIG_DFL;
    LpProcess lp;
    if (lp.start("/bin/false", "false", 0)) ::_exit(3);
    while (!lp.reap()) ::usleep(1000);
    const bool seen = WIFEXITED(lp.status()) && WEXITSTATUS(lp.status()) == 1;
    ::_exit(untouched ? (restored ? (seen ? 0 : 4) : 5) : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 6: the spooler changed the setting; 5: the call left it ignored; 4: lp's
  // status went unseen.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace weather
