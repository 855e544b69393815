// Appending a print job to a file: the printer file the user named, the fallback file, a journal
// entry. None of them may hold the dialogue (a FIFO nobody reads, a device that does not answer)
// or leave half a job behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace weather {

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

}  // namespace weather
