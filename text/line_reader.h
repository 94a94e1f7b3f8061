#pragma once
// Fixed-length line input: one line of a stream into a character field.

#include <array>
#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <string_view>

namespace obrantis {

/// Reads lines from a stream in large blocks. A line ends at LF, CRLF or a
/// lone CR; a last line without a terminator is still a line. Only the first
/// columns of a line are ever held, so a line may be of any length.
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

  /// The first bytes of the stream, at most `count` of them (fewer only when
  /// the stream ends sooner), without taking them. Called before the first
  /// read, with a small `count`.
  std::string_view peek(std::size_t count);
  /// Takes `count` bytes that peek() has shown, as if they were not there.
  void skip(std::size_t count) { pos_ += count; }

  /// Number of lines read so far: the 1-based number of the last line read.
  long line_number() const { return line_number_; }

  /// Bytes taken from the stream at a time.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  /// The width of the lines of a capture-history file, read by a faster path.
  static constexpr std::size_t kRecordWidth = 120;

 private:
  bool fill();                    // refills the block; false at end of input
  std::size_t next_terminator();  // index of the next CR or LF, or end_
  void end_line();                // steps over the terminator at pos_
  static constexpr std::size_t kStale = static_cast<std::size_t>(-1);

  std::istream& in_;
  std::string source_;
  // Past the block's bytes, room for a whole record line: a line that ends
  // in the block is copied as a fixed number of bytes, of which those past
  // its end are then replaced by blanks. Left uninitialised: bytes past the
  // block's end are only ever copied and then overwritten, and filling 64
  // KiB up front would cost more than the reading of a small file.
  std::array<char, kBlockSize + kRecordWidth> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // Where the next LF and CR of the block stand (end_ when there is none);
  // kept between lines so each byte is searched once per terminator kind.
  std::size_t next_lf_ = kStale;
  std::size_t next_cr_ = kStale;
  bool at_end_ = false;
  bool pending_cr_ = false;  // last line ended in CR at the end of a block
  long line_number_ = 0;
};

}  // namespace obrantis
