// The platform layer on Windows (MinGW-w64 and the Microsoft C runtime).

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "cli/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace obrantis::platform {

void prepare_standard_streams() {
  // Text mode would end the input at a Ctrl-Z byte and turn CRLF into LF:
  // every input must give the same tallies as on every other system.
  // Standard output and standard error stay in text mode, so console lines
  // end in CRLF as Windows programs expect; the work file and the model
  // script are written in binary mode and end their lines in LF everywhere.
  // Windows raises no signal for a closed pipe, and the C runtime keeps the
  // numbers of standard streams that were closed at start reserved, so no
  // file the run opens can take their place. Input typed at the console
  // stays in text mode, where Ctrl-Z then Enter ends it.
  if (!input_is_terminal()) _setmode(_fileno(stdin), _O_BINARY);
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

namespace {

std::string_view describe_mode(unsigned short mode) {
  switch (mode & _S_IFMT) {
    case _S_IFREG:
      return {};
    case _S_IFDIR:
      return "a directory";
    case _S_IFCHR:
      return "a device";
    case _S_IFIFO:
      return "a pipe";
    default:
      return "not a regular file";
  }
}

int identify_descriptor(int fd, FileIdentity& identity) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return EBADF;
  identity = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return 0;
}

}  // namespace

std::string_view KeptFile::kind() const {
  struct _stat64 status {};
  if (_fstat64(descriptor_, &status) != 0) return {};
  return describe_mode(status.st_mode);
}

int KeptFile::identify(FileIdentity& identity) const { return identify_descriptor(descriptor_, identity); }

std::string_view kind_of(const std::filesystem::path& path) {
  struct _stat64 status {};
  if (_wstat64(path.c_str(), &status) != 0) return {};
  return describe_mode(status.st_mode);
}

ReadFile::~ReadFile() {
  if (descriptor_ != -1) _close(descriptor_);
}

int ReadFile::open(const std::filesystem::path& path) {
  descriptor_ = _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return descriptor_ == -1 ? errno : 0;
}

// A named pipe opens for reading as any file does here; nothing waits.
int ReadFile::open_named(const std::filesystem::path& path) { return open(path); }

std::string_view ReadFile::kind() const {
  struct _stat64 status {};
  if (_fstat64(descriptor_, &status) != 0) return {};
  return describe_mode(status.st_mode);
}

int write_standard(int stream, std::string_view text) {
  while (!text.empty()) {
    const unsigned chunk = text.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(text.size());
    const int written = _write(stream, text.data(), chunk);
    if (written < 0) return errno;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int ReadFile::identify(FileIdentity& identity) const { return identify_descriptor(descriptor_, identity); }

long long ReadFile::read(char* to, std::size_t size) {
  const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _read(descriptor_, to, chunk);
}

int KeptFile::rewind() {
  struct _stat64 status {};
  if (_fstat64(descriptor_, &status) != 0) return errno;
  // A regular file is emptied and written from its start; a device such as
  // NUL cannot be emptied and takes the text as it comes.
  regular_ = (status.st_mode & _S_IFMT) == _S_IFREG;
  written_ = 0;
  if (regular_) {
    if (const errno_t error = _chsize_s(descriptor_, 0)) return error;
    if (_lseeki64(descriptor_, 0, SEEK_SET) == -1) return errno;
  }
  return 0;
}

int KeptFile::write(std::string_view text) {
  while (!text.empty()) {
    const unsigned chunk = text.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(text.size());
    const int written = _write(descriptor_, text.data(), chunk);
    if (written < 0) return errno;
    written_ += written;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int KeptFile::cut() {
  // Emptied by rewind(): nothing of the older content is left to drop.
  return 0;
}

int KeptFile::close() {
  const int fd = descriptor_;
  descriptor_ = -1;
  return _close(fd) == 0 ? 0 : errno;
}

}  // namespace obrantis::platform
