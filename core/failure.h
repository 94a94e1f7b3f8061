#pragma once
// The one way a conversion ends early on a runtime failure.

#include <ostream>
#include <stdexcept>
#include <string>

namespace obrantis {

/// A runtime failure: the run ends at once with this diagnostic on standard
/// error and exit status 2. Only `run()` catches it.
class RuntimeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Throws a RuntimeFailure carrying `message` (without the "obrantis: " prefix).
[[noreturn]] void fail(std::string message);

/// Throws a RuntimeFailure for input line `line`: "input line N: message".
[[noreturn]] void fail_at_line(long line, const std::string& message);

/// Throws a RuntimeFailure naming `what` (a file name or "standard input") and
/// the operating system's reason held in `error_number`, if any. Callers copy
/// errno first: building the other arguments may allocate, which can change it.
[[noreturn]] void fail_io(const std::string& action, const std::string& what, int error_number);

/// A stream buffer that keeps the system's reason for its first failed
/// write, which later writes and flushes no longer report.
class KeepsWriteError {
 public:
  /// The error number of the first failed write; 0 when none failed.
  virtual int first_write_error() const = 0;

 protected:
  ~KeepsWriteError() = default;
};

/// Flushes `stream`; one that cannot be written is a runtime failure naming
/// `what`. Whatever goes to standard error is written after standard output
/// has been flushed this way, so the failure keeps the system's reason.
void flush_checked(std::ostream& stream, const std::string& what);

}  // namespace obrantis
