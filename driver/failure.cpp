/*
 * Builds failure messages and throws them as RuntimeFailure, prefixing either an input line number
 * or the failed action and, when known, the system error text.
 */
#include "driver/failure.h"

#include <cstring>

namespace obrantis {

void fail(std::string message) { throw RuntimeFailure(std::move(message)); }

void fail_at_line(long line, const std::string& message) {
  fail("input line " + std::to_string(line) + ": " + message);
}

void fail_io(const std::string& action, const std::string& what, int error_number) {
  std::string message = "cannot " + action + " " + what;
  // An error number of 0 adds no system text, so the message stays "cannot write obrantis.out".
  if (error_number != 0) message += ": " + std::string(std::strerror(error_number));
  fail(std::move(message));
}

}  // namespace obrantis
