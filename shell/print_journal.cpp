// Journal entries are written to a temporary name, synced, then renamed, so an entry under its
// own name is always a whole job; its header lets a later start tell it from anything else that
// carries a job's name. All access goes through a descriptor of the folder. Nothing there is
// opened before its type is known (a FIFO or a device could hold the start), and nothing is
// opened through a symbolic link.
//
// The names in the folder, S being a session (its start in nanoseconds as 16 hexadecimal digits,
// a dash, its process id):
//   S.lock                 held (flock) while S lives; S.lock.part while S is taking it
//   S.00000007.job         S's eighth job; S.00000007.job.part while it is being written
//   R.claim.S.00000007.job the same job, claimed by the start R that is moving it
// An entry belongs to the session that begins its name. Entries of a session that holds no lock
// are free: a start claims one by renaming it to a name of its own, which only one start can do,
// and moves only what it claimed. Claims of a start that died are free again.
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
#include <cstring>
#include <map>

#include "shell/print_files.h"

namespace weather {

namespace {

constexpr std::string_view kJobSuffix = ".job";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kClaimMark = ".claim.";
// The header: this mark, the job's length and its FNV-1a checksum (16 hexadecimal digits each).
constexpr std::string_view kEntryMark = "weather-job 1 ";
constexpr std::size_t kHeaderLength = kEntryMark.size() + 16 + 1 + 16 + 1;
// A lock still being made this long after its session started belongs to a start that died.
constexpr std::uint64_t kLockMakingNs = 60'000'000'000ull;

std::uint64_t checksum(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string hexDigits(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

std::optional<std::uint64_t> hexValue(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t nowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull +
         static_cast<std::uint64_t>(now.tv_nsec);
}

// When `name` is a session's name, the time the session started.
std::optional<std::uint64_t> sessionStart(std::string_view name) {
  if (name.size() < 18 || name[16] != '-' || !allDigits(name.substr(17))) return std::nullopt;
  return hexValue(name.substr(0, 16));
}

// A job entry's name, taken apart.
struct JobName {
  std::string owner;  // the session whose entry it is: the one that wrote it, or that claimed it
  std::string job;    // the name its session gave it, which orders jobs as they were printed
};

// S.00000007.job
bool isOwnJobName(std::string_view name) {
  if (!name.ends_with(kJobSuffix)) return false;
  name.remove_suffix(kJobSuffix.size());
  const std::size_t dot = name.find('.');
  return dot != std::string_view::npos && sessionStart(name.substr(0, dot)) &&
         allDigits(name.substr(dot + 1));
}

std::optional<JobName> jobName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view owner = name.substr(0, dot);
  if (name.substr(dot).starts_with(kClaimMark)) {
    const std::string_view job = name.substr(dot + kClaimMark.size());
    if (!sessionStart(owner) || !isOwnJobName(job)) return std::nullopt;
    return JobName{std::string(owner), std::string(job)};
  }
  if (!isOwnJobName(name)) return std::nullopt;
  return JobName{std::string(owner), std::string(name)};
}

std::string errorText(int error) {
  return std::strerror(error);
}

// Creates `path` and every missing folder above it, private to the user as state folders are;
// gives why it could not. Links on the way are followed.
std::optional<std::string> makeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot make " + prefix + ": " + errorText(errno);
    }
    if (slash == std::string::npos) return std::nullopt;
  }
}

// The journal's folder, opened, or why it cannot be used. Symbolic links are followed, the
// folder's own name included: a home or state folder on another disk is often reached through
// one. Wherever it is, the folder must be the user's own and closed to everyone else's writing,
// since what is found there ends up in the user's files.
struct JournalFolder {
  OwnedFd fd;
  std::string problem;
};

JournalFolder openJournalFolder(const std::string& path) {
  OwnedFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    const int error = errno;
    return {{},
            error == ENOTDIR ? path + " is not a folder"
                             : "cannot open " + path + ": " + errorText(error)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {{}, "cannot open " + path + ": " + errorText(errno)};
  if (info.st_uid != ::geteuid()) return {{}, path + " belongs to another user"};
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {{}, "others can write in " + path};
  return {std::move(fd), {}};
}

// Opens `name` in `dir` for reading when it is a regular file, without following a link and
// without blocking; nothing else is ever opened, so no FIFO or device is touched.
OwnedFd openRegular(int dir, const std::string& name, struct stat& info) {
  if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
    return {};
  }
  OwnedFd fd(
      ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Looked at again on the descriptor: the name may have changed hands since.
  if (fd && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) return {};
  return fd;
}

// Writes all of `text`; gives the error that stopped it, or 0.
int writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

bool readWhole(int fd, char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::read(fd, into + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

enum class Entry { job, foreign, gone };

// Reads the job in the entry `name`; `info` describes what was read. Anything but a regular file
// holding a whole entry of a sensible size is foreign, and of that no more than a header's worth
// is read.
Entry readJob(int dir, const std::string& name, std::string& text, struct stat& info) {
  if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    return Entry::gone;
  }
  const OwnedFd fd = openRegular(dir, name, info);
  if (!fd) return Entry::foreign;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size < kHeaderLength || size > kHeaderLength + kLargestJournalJob) return Entry::foreign;
  text.assign(kHeaderLength, '\0');
  if (!readWhole(fd.get(), text.data(), kHeaderLength)) return Entry::foreign;
  const std::optional<std::uint64_t> length = hexValue(text.substr(kEntryMark.size(), 16));
  if (!text.starts_with(kEntryMark) || !length || *length != size - kHeaderLength) {
    return Entry::foreign;
  }
  text.resize(size);
  if (!readWhole(fd.get(), text.data() + kHeaderLength, *length)) return Entry::foreign;
  const std::optional<std::string_view> job = journalJob(text);
  if (!job) return Entry::foreign;
  text = std::string(*job);
  return Entry::job;
}

// The names in the folder that the journal could have made.
std::vector<std::string> entryNames(int dir) {
  std::vector<std::string> names;
  const int copy = ::dup(dir);
  if (copy < 0) return names;
  DIR* folder = ::fdopendir(copy);
  if (folder == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.ends_with(kJobSuffix) || name.ends_with(kLockSuffix) || name.ends_with(kPartSuffix)) {
      names.emplace_back(name);
    }
  }
  ::closedir(folder);
  return names;
}

std::string lockName(const std::string& session) {
  return session + std::string(kLockSuffix);
}

// Whether `session` still runs: it holds the lock on its lock file (first taken under the lock's
// part name, then renamed; the part name is looked at first, so a rename in between is seen). A
// lock file that is no regular file is none the suite made.
bool sessionAlive(int dir, const std::string& session) {
  for (const std::string& name :
       {lockName(session) + std::string(kPartSuffix), lockName(session)}) {
    struct stat info {};
    const OwnedFd fd = openRegular(dir, name, info);
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return true;
  }
  return false;
}

// A new session in the journal, holding its lock; or the error that stopped it.
struct Session {
  std::string name;
  OwnedFd lock;
  int error = 0;
};

Session startSession(int dir) {
  Session session;
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%ld", static_cast<unsigned long long>(nowNs()),
                static_cast<long>(::getpid()));
  session.name = name;
  // The lock is taken under a name no other start moves, and only then given its own name, so
  // a lock file seen by another start is always held while this session lives.
  const std::string part = lockName(session.name) + std::string(kPartSuffix);
  OwnedFd lock(
      ::openat(dir, part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock) {
    session.error = errno;
    return session;
  }
  // Another start may be trying the lock this instant, to see whether this session lives.
  bool locked = false;
  for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
    locked = ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
    if (!locked) ::usleep(1000);
  }
  if (!locked || ::renameat(dir, part.c_str(), dir, lockName(session.name).c_str()) != 0) {
    session.error = locked ? errno : EWOULDBLOCK;
    ::unlinkat(dir, part.c_str(), 0);
    return session;
  }
  session.lock = std::move(lock);
  return session;
}

// Removes what ended sessions left besides jobs: entries they never finished writing, and their
// lock once nothing of theirs is left. `alive` holds what is known of sessions already.
void sweepEnded(int dir, std::map<std::string, bool>& alive) {
  const std::vector<std::string> names = entryNames(dir);
  auto ended = [&](const std::string& session) {
    const auto known = alive.try_emplace(session, false);
    if (known.second) known.first->second = sessionAlive(dir, session);
    return !known.first->second;
  };
  auto regular = [&](const std::string& name) {
    struct stat info {};
    return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
  };
  for (const std::string& name : names) {
    if (!name.ends_with(kPartSuffix)) continue;
    const std::string whole = name.substr(0, name.size() - kPartSuffix.size());
    const std::string session = whole.substr(0, whole.find('.'));
    const std::optional<std::uint64_t> start = sessionStart(session);
    if (!start || !regular(name)) continue;
    if (isOwnJobName(whole) && ended(session)) ::unlinkat(dir, name.c_str(), 0);
    // A lock being made is not yet held: only its age tells that its start died.
    if (whole == lockName(session) && nowNs() > *start + kLockMakingNs &&
        !sessionAlive(dir, session)) {
      ::unlinkat(dir, name.c_str(), 0);
    }
  }
  for (const std::string& name : names) {
    if (!name.ends_with(kLockSuffix)) continue;
    const std::string session = name.substr(0, name.size() - kLockSuffix.size());
    if (!sessionStart(session)) continue;
    const bool owns = std::any_of(names.begin(), names.end(), [&](const std::string& other) {
      const std::optional<JobName> job = jobName(other);
      return job && job->owner == session;
    });
    if (owns) continue;
    // Held while it goes, so a session that lives is never robbed of its lock.
    struct stat info {};
    const OwnedFd fd = openRegular(dir, name, info);
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir, name.c_str(), 0);
  }
}

}  // namespace

std::string journalEntry(std::string_view text) {
  return std::string(kEntryMark) + hexDigits(text.size()) + " " + hexDigits(checksum(text)) + "\n" +
         std::string(text);
}

std::optional<std::string_view> journalJob(std::string_view entry) {
  if (entry.size() < kHeaderLength || !entry.starts_with(kEntryMark)) return std::nullopt;
  const std::string_view header =
      entry.substr(kEntryMark.size(), kHeaderLength - kEntryMark.size());
  const std::optional<std::uint64_t> length = hexValue(header.substr(0, 16));
  const std::optional<std::uint64_t> sum = hexValue(header.substr(17, 16));
  const std::string_view text = entry.substr(kHeaderLength);
  if (header[16] != ' ' || header[33] != '\n' || !length || !sum || *length != text.size() ||
      *sum != checksum(text)) {
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> journalFolderFor(const std::optional<std::string>& stateHome,
                                            const std::optional<std::string>& home) {
  if (stateHome && stateHome->starts_with('/')) return *stateHome + "/weather";
  if (home && home->starts_with('/')) return *home + "/.local/state/weather";
  return std::nullopt;
}

PrintJournal::PrintJournal(std::optional<std::string> folder) : folder_(std::move(folder)) {
  while (folder_ && folder_->size() > 1 && folder_->ends_with('/')) folder_->pop_back();
}

PrintJournal::~PrintJournal() {
  if (lock_) ::unlinkat(dir_.get(), lockName(session_).c_str(), 0);
}

bool PrintJournal::open() {
  if (dir_) return true;
  if (unusable_) return false;
  unusable_ = true;  // until the folder and the lock are there
  if (!folder_ || !folder_->starts_with('/')) {
    problem_ = "it has no folder: neither XDG_STATE_HOME nor HOME names one";
    return false;
  }
  if (std::optional<std::string> problem = makeFolders(*folder_)) {
    problem_ = std::move(*problem);
    return false;
  }
  JournalFolder opened = openJournalFolder(*folder_);
  if (!opened.fd) {
    problem_ = std::move(opened.problem);
    return false;
  }
  Session session = startSession(opened.fd.get());
  if (!session.lock) {
    problem_ = "cannot write in " + *folder_ + ": " + errorText(session.error);
    return false;
  }
  dir_ = std::move(opened.fd);
  lock_ = std::move(session.lock);
  session_ = std::move(session.name);
  unusable_ = false;
  return true;
}

std::optional<std::string> PrintJournal::keep(std::string_view text) {
  if (!open()) return std::nullopt;
  if (text.size() > kLargestJournalJob) {
    problem_ = "the job is larger than " + std::to_string(kLargestJournalJob >> 20) + " MB";
    return std::nullopt;
  }
  char number[32];
  std::snprintf(number, sizeof number, ".%08llu", static_cast<unsigned long long>(next_++));
  const std::string entry = session_ + number + std::string(kJobSuffix);
  const std::string part = entry + std::string(kPartSuffix);
  OwnedFd fd(::openat(dir_.get(), part.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  int error = fd ? 0 : errno;
  // Synced before its rename, and the rename synced with the folder: a whole job on the disk.
  if (error == 0) error = writeWhole(fd.get(), journalEntry(text));
  if (error == 0 && ::fdatasync(fd.get()) != 0) error = errno;
  fd.reset();
  if (error == 0 && ::renameat(dir_.get(), part.c_str(), dir_.get(), entry.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlinkat(dir_.get(), part.c_str(), 0);
    problem_ = "cannot write in " + *folder_ + ": " + errorText(error);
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
  const JournalFolder opened = openJournalFolder(*folder);
  if (!opened.fd) return recovery;
  const int dir = opened.fd.get();

  struct Found {
    std::string name;
    JobName job;
  };
  std::vector<Found> entries;
  for (const std::string& name : entryNames(dir)) {
    if (!name.ends_with(kJobSuffix)) continue;
    if (std::optional<JobName> job = jobName(name)) {
      entries.push_back({name, std::move(*job)});
    } else {
      ++recovery.foreign;  // named like a job, but by nobody's journal
    }
  }
  // Oldest first: sessions by their start, a session's jobs by their number.
  std::sort(entries.begin(), entries.end(), [](const Found& a, const Found& b) {
    return a.job.job != b.job.job ? a.job.job < b.job.job : a.name < b.name;
  });

  std::map<std::string, bool> alive;
  Session claimer;  // this start, once it has a job to claim
  for (const Found& entry : entries) {
    const auto known = alive.try_emplace(entry.job.owner, false);
    if (known.second) known.first->second = sessionAlive(dir, entry.job.owner);
    if (known.first->second) continue;

    std::string text;
    struct stat read {};
    const Entry kind = readJob(dir, entry.name, text, read);
    if (kind == Entry::gone) continue;  // another start has claimed it
    if (kind == Entry::foreign) {
      ++recovery.foreign;
      continue;
    }
    if (!claimer.lock) {
      claimer = startSession(dir);
      if (!claimer.lock) break;  // nothing can be claimed, so nothing is moved
      alive[claimer.name] = true;
    }
    const std::string claimed = claimer.name + std::string(kClaimMark) + entry.job.job;
    if (::renameat(dir, entry.name.c_str(), dir, claimed.c_str()) != 0) continue;
    struct stat now {};
    if (::fstatat(dir, claimed.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != read.st_dev || now.st_ino != read.st_ino) {
      // What was claimed is not what was read: it goes back as it was, unmoved.
      ::renameat(dir, claimed.c_str(), dir, entry.name.c_str());
      continue;
    }
    const auto taker = std::find_if(
        fallbacks.begin(), fallbacks.end(),
        [&](const std::string& path) { return !appendToFile(path, text, PrintFile::own); });
    if (taker == fallbacks.end()) {
      // Back under its own name, for a later start that can write a file.
      ::renameat(dir, claimed.c_str(), dir, entry.job.job.c_str());
      ++recovery.left;
      continue;
    }
    ::unlinkat(dir, claimed.c_str(), 0);
    ++recovery.moved;
    if (std::find(recovery.movedTo.begin(), recovery.movedTo.end(), *taker) ==
        recovery.movedTo.end()) {
      recovery.movedTo.push_back(*taker);
    }
  }
  if (claimer.lock) {
    ::unlinkat(dir, lockName(claimer.name).c_str(), 0);
    alive[claimer.name] = false;
  }
  sweepEnded(dir, alive);
  return recovery;
}

}  // namespace weather
