// Appending a print job to a file: the printer file the user named, the fallback file, a journal
// entry. None of them may hold the dialogue (a FIFO nobody reads, a device that does not answer)
// or leave half a job behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace weather {

// The file a job goes to when the printer cannot take it: in the current directory, else in the
// home folder.
inline constexpr std::string_view kFallbackFileName = "weather-printout.txt";

enum class PrintFile {
  // A file the user named for the printer: a regular file, or a FIFO or device that takes the
  // whole job at once; it may be reached through a symbolic link.
  named,
  // A file the suite picked itself in a folder others may write to: only a regular file reached
  // without a symbolic link, so that no planted link can send a job into someone else's file.
  own,
};

// Appends `text` to the file at `path`, created when missing. Never blocks: a FIFO without a
// reader, or one that cannot take the whole job at once, counts as a file that cannot take it.
// A regular file that took only part of the job is cut back to its old length. Gives why the job
// could not be appended, or nothing when it was.
std::optional<std::string> appendToFile(const std::string& path, std::string_view text,
                                        PrintFile kind);

// Appends `text` to the first of the fallback files `paths` that takes it (each one the suite's
// own); gives that file, or nothing when none took it.
std::optional<std::string> appendToFallback(const std::vector<std::string>& paths,
                                            std::string_view text);

// Writes all of `text` to `fd`; gives the error that stopped it (EAGAIN: a descriptor that does
// not block would have held the writer), or 0.
int writeWhole(int fd, std::string_view text);

}  // namespace weather
