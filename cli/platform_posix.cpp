// The platform layer on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "cli/platform.h"

namespace obrantis::platform {

namespace {

/// Whether descriptor `fd` is open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

/// Puts a placeholder on the closed standard descriptor `fd`: /dev/null
/// opened for the other direction, so that a read of standard input or a
/// write of standard output fails with EBADF, as it would on the closed
/// descriptor, while no file opened later can take the number.
void hold_closed(int fd) {
  const int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  if (placeholder != -1 && placeholder != fd) {
    // A lower standard descriptor was closed too and has been held already,
    // so open() gives the lowest free number: this one.
    ::dup2(placeholder, fd);
    ::close(placeholder);
  }
}

}  // namespace

void prepare_standard_streams() {
  // A reader that goes away makes the write fail with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (!is_open(fd)) hold_closed(fd);
  }
}

bool input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

std::string_view end_of_input_keys() { return "Ctrl-D"; }

KeptFile::~KeptFile() {
  if (descriptor_ != -1) ::close(descriptor_);
}

int KeptFile::open(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe that nobody reads would wait for ever.
  descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor_ == -1) return errno;
  // Writes wait again as usual.
  const int flags = ::fcntl(descriptor_, F_GETFL);
  if (flags == -1 || ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) == -1) return errno;
  return 0;
}

namespace {

std::string_view describe_mode(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

int identify_descriptor(int fd, FileIdentity& identity) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return 0;
}

}  // namespace

std::string_view KeptFile::kind() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) return {};
  return describe_mode(status.st_mode);
}

int KeptFile::identify(FileIdentity& identity) const { return identify_descriptor(descriptor_, identity); }

std::string_view kind_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return describe_mode(status.st_mode);
}

ReadFile::~ReadFile() {
  if (descriptor_ != -1) ::close(descriptor_);
}

int ReadFile::open(const std::filesystem::path& path) {
  // Opening a pipe that nobody writes would wait; its reads wait as usual.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor_ == -1) return errno;
  const int flags = ::fcntl(descriptor_, F_GETFL);
  if (flags == -1 || ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) == -1) return errno;
  return 0;
}

int ReadFile::open_named(const std::filesystem::path& path) {
  for (;;) {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ != -1) return 0;
    if (errno != EINTR) return errno;
  }
}

std::string_view ReadFile::kind() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) return {};
  return describe_mode(status.st_mode);
}

int write_standard(int stream, std::string_view text) {
  while (!text.empty()) {
    const ssize_t chunk = ::write(stream, text.data(), text.size());
    if (chunk < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(chunk));
  }
  return 0;
}

int ReadFile::identify(FileIdentity& identity) const { return identify_descriptor(descriptor_, identity); }

long long ReadFile::read(char* to, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(descriptor_, to, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

int KeptFile::rewind() {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) return errno;
  // A regular file is written over from its start and then cut after the
  // text, never emptied first: ext4 forces a file that was emptied and then
  // written out to disk when it is closed, which takes longer than a whole
  // conversion. A device or a pipe takes the text as it comes.
  regular_ = S_ISREG(status.st_mode);
  written_ = 0;
  if (regular_ && ::lseek(descriptor_, 0, SEEK_SET) == -1) return errno;
  return 0;
}

int KeptFile::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t chunk = ::write(descriptor_, text.data(), text.size());
    if (chunk < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written_ += chunk;
    text.remove_prefix(static_cast<std::size_t>(chunk));
  }
  return 0;
}

int KeptFile::cut() {
  if (regular_ && ::ftruncate(descriptor_, static_cast<off_t>(written_)) != 0) return errno;
  return 0;
}

int KeptFile::close() {
  const int fd = descriptor_;
  descriptor_ = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace obrantis::platform
