// The platform layer on Windows (MinGW-w64 and the Microsoft C runtime).

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "driver/platform.h"

namespace obrantis::platform {

void prepare_standard_streams() {
  // Text mode would turn CRLF into LF, drop a lone CR's meaning and end the
  // input at a Ctrl-Z byte: every input must give the same tallies as on
  // every other system. Output stays in text mode, so console lines end as
  // Windows programs expect. Windows raises no signal for a closed pipe, and
  // a standard stream that was closed at start has no descriptor that a file
  // could take over.
  _setmode(_fileno(stdin), _O_BINARY);
}

bool input_is_terminal() { return _isatty(_fileno(stdin)) != 0; }

std::string_view end_of_input_keys() { return "Ctrl-Z then Enter"; }

KeptFile::~KeptFile() {
  if (descriptor_ != -1) _close(descriptor_);
}

int KeptFile::open(const std::filesystem::path& path) {
  descriptor_ = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  return descriptor_ == -1 ? errno : 0;
}

int KeptFile::replace(std::string_view text) {
  if (_chsize_s(descriptor_, 0) != 0 || _lseeki64(descriptor_, 0, SEEK_SET) == -1) return errno;
  while (!text.empty()) {
    const unsigned chunk = text.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(text.size());
    const int written = _write(descriptor_, text.data(), chunk);
    if (written < 0) return errno;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int KeptFile::close() {
  const int fd = descriptor_;
  descriptor_ = -1;
  return _close(fd) == 0 ? 0 : errno;
}

}  // namespace obrantis::platform
