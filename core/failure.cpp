#include "core/failure.h"

#include <cerrno>
#include <cstring>

namespace obrantis {

void fail(std::string message) { throw RuntimeFailure(std::move(message)); }

void fail_at_line(long line, const std::string& message) {
  fail("input line " + std::to_string(line) + ": " + message);
}

void fail_io(const std::string& action, const std::string& what, int error_number) {
  std::string message = "cannot " + action + " " + what;
  if (error_number != 0) message += ": " + std::string(std::strerror(error_number));
  fail(std::move(message));
}

void flush_checked(std::ostream& stream, const std::string& what) {
  errno = 0;
  stream.flush();
  if (!stream) {
    int error = errno;  // before anything else can change it
    // A write that failed earlier, or inside the stream, left its reason with the buffer.
    if (const auto* keeper = dynamic_cast<const KeepsWriteError*>(stream.rdbuf()); keeper != nullptr) {
      if (const int first = keeper->first_write_error(); first != 0) error = first;
    }
    fail_io("write", what, error);
  }
}

}  // namespace obrantis
