// Print files are opened without blocking and refused by type after opening (fstat on the
// descriptor, never a check on the name that a planted file could slip past).
#include "printer/print_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "printer/owned_fd.h"

namespace weather {

namespace {

// Errors of opening and of writing share this wording, so a job refused at either step reads the
// same.
std::string cannotWrite(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

// Only ENXIO, ELOOP and EISDIR get their own words; ELOOP means a link only for own files, since
// only they are opened with O_NOFOLLOW, and every other error falls through to cannotWrite.
std::string whyOpenFailed(const std::string& path, int error, PrintFile kind) {
  switch (error) {
    case ENXIO:
      return path + " has no reader";  // a FIFO nobody reads
    case ELOOP:
      if (kind == PrintFile::own) return path + " is a symbolic link";
      break;
    case EISDIR:
      return path + " is a folder";
    default:
      break;
  }
  return cannotWrite(path, error);
}

}  // namespace

// A short write is continued from where it stopped and EINTR is retried; a write of zero bytes is
// taken as ENOSPC so the loop cannot spin without progress.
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

std::optional<std::string> appendToFallback(const std::vector<std::string>& paths,
                                            std::string_view text) {
  // Paths are tried in order, each as the suite's own file; the first that takes the job is
  // returned and later ones are never opened. An empty list gives nothing.
  for (const std::string& path : paths) {
    if (!appendToFile(path, text, PrintFile::own)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> appendToFile(const std::string& path, std::string_view text,
                                        PrintFile kind) {
  // O_NONBLOCK makes a FIFO with no reader fail at once with ENXIO and keeps a full pipe from
  // holding the writer; O_NOCTTY keeps a terminal from becoming the controlling one.
  int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (kind == PrintFile::own) flags |= O_NOFOLLOW;
  OwnedFd fd(::open(path.c_str(), flags, 0666));
  if (!fd) return whyOpenFailed(path, errno, kind);
  struct stat info {};
  // The type is judged on what was actually opened, so a file swapped after a name check cannot
  // pass.
  if (::fstat(fd.get(), &info) != 0) return cannotWrite(path, errno);
  const bool regular = S_ISREG(info.st_mode);
  if (kind == PrintFile::own && !regular) return path + " is not a regular file";

  const int error = writeWhole(fd.get(), text);
  if (error != 0) {
    // info.st_size is the length before this write, so cutting back to it drops exactly the part
    // of the job that got in.
    if (regular) (void)!::ftruncate(fd.get(), info.st_size);
    if (error == EAGAIN) return path + " did not take the job at once";
    return cannotWrite(path, error);
  }
  // close is checked because it can report a failed write; the descriptor is then released so the
  // OwnedFd destructor does not close it a second time.
  if (::close(fd.get()) != 0) {
    const int closeError = errno;
    (void)fd.release();
    return cannotWrite(path, closeError);
  }
  (void)fd.release();
  return std::nullopt;
}

}  // namespace weather
