// Where printer lines go. Lines leave the suite as UTF-8 text, one line feed a line, like the
// screen's characters.
#pragma once

#include <string>
#include <string_view>

namespace weather {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void line(std::string_view cp437Line) = 0;
};

// Appends every line to one file. A file that cannot be written loses nothing already written
// and never stops the program.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  void line(std::string_view cp437Line) override;
  const std::string& path() const { return path_; }
  bool failed() const { return failed_; }

 private:
  std::string path_;
  bool failed_ = false;
};

// A printer line as the UTF-8 text that reaches paper or file.
std::string printerText(std::string_view cp437Line);

}  // namespace weather
