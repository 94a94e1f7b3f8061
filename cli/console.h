#pragma once
// Standard output and standard error as the command line writes them.

#include <array>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "core/failure.h"

namespace obrantis {

/// The buffer of standard output (1) or standard error (2). A failed write
/// keeps the system's reason, and every later write or flush fails too, so
/// the failure reported at the last flush still names the first reason.
class Console : public std::streambuf, public KeepsWriteError {
 public:
  explicit Console(int stream) : stream_(stream) { setp(block_.data(), block_.data() + block_.size()); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  int first_write_error() const override { return error_; }

 protected:
  int sync() override { return drain() ? 0 : -1; }
  int_type overflow(int_type c) override;

 private:
  /// Writes what the block holds and empties it; false once a write failed.
  bool drain();

  int stream_;
  int error_ = 0;
  std::array<char, 8192> block_;
};

/// Prints `text` (a usage text, the version) on `out`: 0, or 2 when it
/// cannot be written, with the system's reason on `err`.
int print(std::string_view text, std::ostream& out, std::ostream& err);

}  // namespace obrantis
