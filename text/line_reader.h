#pragma once
// Fixed-length line input: one line of a stream into a character field.

#include <array>
#include <cstddef>
#include <istream>
#include <span>
#include <string>

namespace obrantis {

/// Reads lines from a stream in large blocks. A line ends at LF, CRLF or a
/// lone CR; a last line without a terminator is still a line.
class LineReader {
 public:
  /// `source` names the stream in diagnostics ("standard input", a file name).
  LineReader(std::istream& in, std::string source);

  /// Reads the next line into `field`: its first field.size() characters,
  /// padded with blanks; the rest of a longer line is skipped up to and
  /// including that line's own terminator. Returns false at end of input,
  /// leaving `field` unchanged. A stream that cannot be read is a runtime
  /// failure.
  bool read(std::span<char> field);

  /// Number of lines read so far: the 1-based number of the last line read.
  long line_number() const { return line_number_; }

 private:
  bool fill();  // refills the block; false at end of input

  std::istream& in_;
  std::string source_;
  std::array<char, 1 << 16> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool pending_cr_ = false;  // last line ended in CR at the end of a block
  long line_number_ = 0;
};

}  // namespace obrantis
