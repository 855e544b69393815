// Journal entries are written to a temporary name, synced, then renamed, so an entry under its
// own name is always a whole job. All access goes through a descriptor of the folder, opened
// without following a symbolic link, and every entry is opened the same way.
#include "shell/print_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "shell/print_files.h"

namespace weather {

namespace {

constexpr std::string_view kJobSuffix = ".job";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kPartSuffix = ".part";
// No job the suite prints comes near this; a larger entry is no job of ours and is left alone.
constexpr off_t kLargestJob = 64 * 1024 * 1024;

// Creates `path` and every missing folder above it, private to the user as state folders are.
bool makeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

OwnedFd openFolder(const std::string& path) {
  return OwnedFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The whole of a journal entry, or nothing when it is no regular file of a sensible size.
std::optional<std::string> readEntry(int dir, const std::string& name) {
  OwnedFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size > kLargestJob) {
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = ::read(fd.get(), text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::nullopt;
    done += static_cast<std::size_t>(count);
  }
  return text;
}

// The names in the folder, sorted: entries of one session by number, sessions by their start.
std::vector<std::string> entryNames(int dir) {
  std::vector<std::string> names;
  const int copy = ::dup(dir);
  if (copy < 0) return names;
  DIR* folder = ::fdopendir(copy);
  if (folder == nullptr) {
    ::close(copy);
    return names;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(kJobSuffix) || name.ends_with(kLockSuffix) || name.ends_with(kPartSuffix)) {
      names.emplace_back(name);
    }
  }
  ::closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

std::string sessionOf(const std::string& name) {
  return name.substr(0, name.find('.'));
}

// A session is alive while it holds the lock on its lock file (first taken under the lock's
// part name, then renamed; the part name is looked at first, so a rename in between is seen).
// The lock of a session found ended is taken here and kept in `lock`, so that two starts never
// move the same jobs.
bool sessionEnded(int dir, const std::string& session, OwnedFd& lock) {
  const std::string lockName = session + std::string(kLockSuffix);
  for (const std::string& name : {lockName + std::string(kPartSuffix), lockName}) {
    OwnedFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
    lock = std::move(fd);
  }
  return true;
}

}  // namespace

std::optional<std::string> journalFolderFromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/weather";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/weather";
  return std::nullopt;
}

PrintJournal::PrintJournal(std::optional<std::string> folder) : folder_(std::move(folder)) {
  while (folder_ && folder_->size() > 1 && folder_->ends_with('/')) folder_->pop_back();
}

PrintJournal::~PrintJournal() {
  if (lock_) ::unlinkat(dir_.get(), (session_ + std::string(kLockSuffix)).c_str(), 0);
}

bool PrintJournal::open() {
  if (dir_) return true;
  if (unusable_ || !folder_ || !folder_->starts_with('/')) return false;
  unusable_ = true;  // until the folder and the lock are there
  if (!makeFolders(*folder_)) return false;
  dir_ = openFolder(*folder_);
  if (!dir_) return false;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%ld",
                static_cast<unsigned long long>(now.tv_sec) * 1'000'000'000ull +
                    static_cast<unsigned long long>(now.tv_nsec),
                static_cast<long>(::getpid()));
  session_ = name;
  // The lock is taken under a name no other start looks at, and only then given its own name, so
  // a lock file seen by another start is always held while this session lives.
  const std::string part = session_ + ".lock" + std::string(kPartSuffix);
  const std::string lockName = session_ + std::string(kLockSuffix);
  OwnedFd lock(
      ::openat(dir_.get(), part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
      ::renameat(dir_.get(), part.c_str(), dir_.get(), lockName.c_str()) != 0) {
    if (lock) ::unlinkat(dir_.get(), part.c_str(), 0);
    dir_.reset();
    return false;
  }
  lock_ = std::move(lock);
  unusable_ = false;
  return true;
}

std::optional<std::string> PrintJournal::keep(std::string_view text) {
  if (!open()) return std::nullopt;
  char number[32];
  std::snprintf(number, sizeof number, ".%08llu", static_cast<unsigned long long>(next_++));
  const std::string entry = session_ + number + std::string(kJobSuffix);
  const std::string part = entry + std::string(kPartSuffix);
  OwnedFd fd(::openat(dir_.get(), part.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return std::nullopt;
  // Synced before its rename, and the rename synced with the folder: a whole job on the disk.
  const bool written = writeWhole(fd.get(), text) && ::fdatasync(fd.get()) == 0;
  fd.reset();
  if (!written || ::renameat(dir_.get(), part.c_str(), dir_.get(), entry.c_str()) != 0) {
    ::unlinkat(dir_.get(), part.c_str(), 0);
    return std::nullopt;
  }
  ::fsync(dir_.get());
  return entry;
}

void PrintJournal::forget(const std::string& entry) {
  if (dir_) ::unlinkat(dir_.get(), entry.c_str(), 0);
}

Recovery recoverJournal(const std::optional<std::string>& folder,
                        const std::vector<std::string>& fallbacks) {
  Recovery recovery;
  if (!folder) return recovery;
  recovery.journal = *folder;
  const OwnedFd dir = openFolder(*folder);
  if (!dir) return recovery;

  struct Session {
    bool ended = false;
    OwnedFd lock;  // held until its jobs are out of the journal
  };
  std::map<std::string, Session> sessions;
  auto sessionHasEnded = [&](const std::string& name) {
    const std::string id = sessionOf(name);
    const auto known = sessions.find(id);
    if (known != sessions.end()) return known->second.ended;
    Session& session = sessions[id];
    session.ended = sessionEnded(dir.get(), id, session.lock);
    return session.ended;
  };
  for (const std::string& name : entryNames(dir.get())) {
    if (!sessionHasEnded(name)) continue;
    if (name.ends_with(kPartSuffix)) {
      ::unlinkat(dir.get(), name.c_str(), 0);  // a job its session never finished writing
      continue;
    }
    if (!name.ends_with(kJobSuffix)) continue;
    const std::optional<std::string> text = readEntry(dir.get(), name);
    if (!text) continue;
    bool moved = false;
    for (const std::string& path : fallbacks) {
      if (appendToFile(path, *text, PrintFile::own)) continue;
      moved = true;
      if (std::find(recovery.movedTo.begin(), recovery.movedTo.end(), path) ==
          recovery.movedTo.end()) {
        recovery.movedTo.push_back(path);
      }
      break;
    }
    if (moved) {
      ::unlinkat(dir.get(), name.c_str(), 0);
      ++recovery.moved;
    } else {
      ++recovery.left;
    }
  }
  // An ended session's lock goes once its jobs are out of the journal.
  const std::vector<std::string> left = entryNames(dir.get());
  for (const auto& [id, session] : sessions) {
    if (!session.lock) continue;
    const bool jobsLeft = std::any_of(left.begin(), left.end(), [&](const std::string& name) {
      return sessionOf(name) == id && name.ends_with(kJobSuffix);
    });
    if (!jobsLeft) ::unlinkat(dir.get(), (id + std::string(kLockSuffix)).c_str(), 0);
  }
  return recovery;
}

}  // namespace weather
