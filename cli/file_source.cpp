/*
 * FileSource feeds an input stream straight from ReadFile::read. xsgetn loops until `count` bytes
 * arrive or the file ends, while underflow takes one byte into one_, so bulk reads skip any buffer
 * and each single read costs one system read.
 */
#include "cli/file_source.h"

#include <cerrno>
#include <ios>

namespace obrantis {

std::streamsize FileSource::xsgetn(char* to, std::streamsize count) {
  std::streamsize taken = 0;
  while (taken < count) {
    // A read can give fewer bytes than asked, as from a pipe, so the loop asks again for the rest.
    const long long got = file_.read(to + taken, static_cast<std::size_t>(count - taken));
    if (got < 0) {
      // The stream catches this and sets its badbit; errno keeps the reason.
      const int error = errno;
      errno = error;
      throw std::ios_base::failure("read");
    }
    // At the end of the file the short count goes back; underflow then turns it into eof.
    if (got == 0) break;
    taken += static_cast<std::streamsize>(got);
  }
  return taken;
}

FileSource::int_type FileSource::underflow() {
  if (xsgetn(&one_, 1) != 1) return traits_type::eof();
  setg(&one_, &one_, &one_ + 1);
  return traits_type::to_int_type(one_);
}

int open_named_file(platform::ReadFile& file, const std::string& name) {
  const int error = file.open_named(name);
  if (error == 0 && file.kind() == "a directory") return EISDIR;
  return error;
}

}  // namespace obrantis
