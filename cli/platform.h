#pragma once
// What differs between operating systems at the edges of the process: the
// standard streams, the terminal, and the work file's handle. Nothing else in
// the converter asks which system it runs on; this header has one body per
// system, platform_posix.cpp and platform_win32.cpp.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace obrantis::platform {

/// Makes the standard streams fit for a run; called once, first thing in
/// `main`. Afterwards a write to a pipe whose reader has gone fails like any
/// other write instead of ending the process; a standard stream that was
/// closed at start is held by a placeholder that every read or write fails
/// on, so no file the run opens can take its place; and standard input
/// delivers its bytes unchanged, as on every system.
void prepare_standard_streams();

/// Whether standard input is a terminal, where someone would have to type
/// the capture-history file.
bool input_is_terminal();

/// The keys that end typed input at a terminal of this system.
std::string_view end_of_input_keys();

/// What tells one file from another on its file system, whatever names it has.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// A file held open for writing across a run, so that what the run writes
/// at the end goes into the very file it opened at the start, even if the
/// name has been taken away meanwhile. Errors come back as the system's
/// error number (errno), 0 meaning success.
class KeptFile {
 public:
  KeptFile() = default;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  /// Closes the file if it is still open; errors are no longer reported then.
  ~KeptFile();

  /// Opens `path` for writing, creating it when absent. An existing file is
  /// not emptied. Opening never waits: a pipe with no reader fails at once.
  int open(const std::filesystem::path& path);
  /// What the open file is when it is not a regular file ("a directory", "a
  /// device", "a pipe", "a socket"); empty for a regular file.
  std::string_view kind() const;
  /// The open file's identity.
  int identify(FileIdentity& identity) const;
  /// Goes back to the file's start: the writes that follow go over its
  /// older content, which cut() then drops.
  int rewind();
  /// Writes `text` where the last write ended; on a failure, what was
  /// written stays written.
  int write(std::string_view text);
  /// Cuts the file (where it is a regular file) after what was written
  /// since rewind(), so that it holds nothing of its older content.
  int cut();
  /// Closes the file; a write the system deferred may fail here.
  int close();

 private:
  int descriptor_ = -1;
  bool regular_ = false;  // a regular file, which can be cut
  long long written_ = 0;  // bytes written since rewind()
};

/// A file opened for reading, whole, from its start.
class ReadFile {
 public:
  ReadFile() = default;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();

  /// Opens `path` for reading. Opening never waits: a pipe that nobody
  /// writes opens at once, and reads as empty.
  int open(const std::filesystem::path& path);
  /// Opens `path`, the file the user named, for reading as `cat` does: a
  /// pipe that nobody writes yet waits for its writer.
  int open_named(const std::filesystem::path& path);
  /// What the open file is when it is not a regular file, as KeptFile::kind() says.
  std::string_view kind() const;
  /// The open file's identity.
  int identify(FileIdentity& identity) const;
  /// Reads up to `size` bytes into `to`: the count read, 0 at the end of the
  /// file, or -1 with errno set.
  long long read(char* to, std::size_t size);

 private:
  int descriptor_ = -1;
};

/// Writes `text` to standard output (1) or standard error (2), whole;
/// returns the system's error number of a failed write, 0 on success.
int write_standard(int stream, std::string_view text);

/// What the file at `path` is, as KeptFile::kind() says, when it exists and
/// is not a regular file; empty otherwise.
std::string_view kind_of(const std::filesystem::path& path);

}  // namespace obrantis::platform
