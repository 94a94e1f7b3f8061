#pragma once
// A file read through an input stream, straight from the system's reads.

#include <string>
#include <streambuf>

#include "cli/platform.h"

namespace obrantis {

/// The buffer of an input stream that reads `file`: a read of many bytes
/// goes straight into the reader's memory. A failed read sets the stream's
/// badbit, with errno holding the system's reason.
class FileSource : public std::streambuf {
 public:
  explicit FileSource(platform::ReadFile& file) : file_(file) {}

 protected:
  std::streamsize xsgetn(char* to, std::streamsize count) override;
  int_type underflow() override;

 private:
  platform::ReadFile& file_;
  char one_ = 0;
};

/// Opens the file the user named, `name`, for reading; a pipe waits for its
/// writer, as `cat` waits. Gives 0, or the system's error number; a folder
/// is refused (EISDIR) at once, since on some systems it opens and only its
/// first read fails.
int open_named_file(platform::ReadFile& file, const std::string& name);

}  // namespace obrantis
