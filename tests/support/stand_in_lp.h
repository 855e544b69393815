// Stand-ins for lp in a test's temporary folder: small shell scripts that record, refuse, hang
// or stop reading, and the spooler settings that send jobs to them.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "shell/spooler.h"
#include "tests/support/temp_dir.h"

namespace weather::testing {

// An executable shell script standing in for lp.
inline std::string writeScript(const TempDir& dir, std::string_view name, std::string_view body) {
  namespace fs = std::filesystem;
  const std::string path = dir / name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return path;
}

// An lp that takes every job: it records the job's text in job.<pid>.txt, and its arguments,
// session and LPDEST in job.<pid>.info (written first, so a finished .txt has its .info).
inline std::string recordingLp(const TempDir& dir) {
  return writeScript(dir, "lp", "out=\"" + dir.path().string() + "/job.$$\"\n" + R"sh(
echo "args=$*" > "$out.info"
echo "session=$(cut -d' ' -f6 /proc/$$/stat)" >> "$out.info"
echo "pid=$$" >> "$out.info"
echo "lpdest=$LPDEST" >> "$out.info"
echo "a word on standard output"
echo "a word on standard error" >&2
cat > "$out.tmp" && mv "$out.tmp" "$out.txt"
)sh");
}

// The text of every job the recording lp took, as a set: jobs may reach it in any order.
inline std::multiset<std::string> recordedJobs(const TempDir& dir) {
  std::multiset<std::string> jobs;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("job.") && name.ends_with(".txt")) jobs.insert(readFile(entry.path()));
  }
  return jobs;
}

// Jobs to `command`, the fallback and the journal in the test's folder.
inline SpoolerSettings settingsFor(const std::string& command, const TempDir& dir) {
  return SpoolerSettings{.command = command,
                         .searchPath = std::nullopt,
                         .file = {},
                         .fallbacks = {dir / "weather-printout.txt"},
                         .journal = dir / "journal"};
}

}  // namespace weather::testing
