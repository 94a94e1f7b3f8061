#pragma once
// Fixed-length line input: one line of a stream into a character field.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace obrantis {

/// Of the 64 bytes from `bytes` on, those that are CR or LF, bit k for byte
/// k; one byte at a time, for any machine. terminator_bits must give exactly
/// this, which a test checks.
inline std::uint64_t terminator_bits_bytewise(const char* bytes) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 64; ++k) {
    if (bytes[k] == '\n' || bytes[k] == '\r') bits |= std::uint64_t{1} << k;
  }
  return bits;
}

/// terminator_bits_bytewise, sixteen bytes at a time where the machine has
/// 16-byte vectors (every x86-64 has).
inline std::uint64_t terminator_bits(const char* bytes) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 64; k += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << k;
  }
  return bits;
#else
  return terminator_bits_bytewise(bytes);
#endif
}

/// Copies a line of `length` columns at `from` into the kRecordWidth columns
/// at `to`: its first columns, then blanks past its end. Reads kRecordWidth
/// bytes of `from` whatever `length` is (a line reader's view allows it): a
/// copy of a fixed size takes a few vector instructions, with no call.
inline void copy_record_line(char* to, const char* from, std::size_t length);

/// Reads lines from a stream in large blocks. A line ends at LF, CRLF or a
/// lone CR; a last line without a terminator is still a line. Only the first
/// columns of a line are ever held, so a line may be of any length.
class LineReader {
 public:
  /// `source` names the stream in diagnostics ("standard input", a file name).
  LineReader(std::istream& in, std::string source);

  /// Goes on with another stream, from its first line (line number 0
  /// again), as a new reader would; whatever was left unread of the last
  /// stream is dropped. A run reads its work file back through the reader
  /// of its input, so the two share one block of memory.
  void restart(std::istream& in, std::string source);

  /// Reads the next line into `field`: its first field.size() characters,
  /// padded with blanks; the rest of a longer line is skipped up to and
  /// including that line's own terminator. Returns false at end of input,
  /// leaving `field` unchanged. A stream that cannot be read is a runtime
  /// failure.
  bool read(std::span<char> field);

  /// Reads the next line as read() does, but leaves it where it lies: `data`
  /// points at its first column and `length` is the number of its columns,
  /// terminator excluded (at most kRecordWidth when the line had to be
  /// gathered, and then padded with blanks to kRecordWidth columns). The
  /// kRecordWidth bytes from `data` on can always be read, but only the
  /// first `length` are the line's. The view holds until the next read.
  /// Returns false at end of input.
  bool read_view(const char*& data, std::size_t& length) {
    if (!pending_cr_ && pos_ < end_) {
      const std::size_t stop = next_terminator();
      if (stop < end_) {
        data = block_.data() + pos_;
        length = stop - pos_;
        pos_ = stop;
        end_line();
        ++line_number_;
        return true;
      }
    }
    if (!read(gathered_)) return false;
    data = gathered_.data();
    length = last_length_;
    return true;
  }

  /// Whether the next read may refill the block, which ends the view that
  /// the last read_view gave even when there is no line left to read.
  bool may_refill() const { return end_ - pos_ <= 1; }

  /// The first bytes of the stream, at most `count` of them (fewer only when
  /// the stream ends sooner), without taking them. Called before the first
  /// read, with a small `count`.
  std::string_view peek(std::size_t count);
  /// Takes `count` bytes that peek() has shown, as if they were not there.
  void skip(std::size_t count) { pos_ += count; }

  /// Reads as much of the stream as one block holds, unless a block is
  /// already in hand, and says whether the stream ends there: all that is
  /// left of it then stands in memory, and no later read can fail.
  bool read_to_end() {
    if (pos_ == end_ && !at_end_) fill();
    return at_end_;
  }
  /// The bytes of the block not yet read as lines.
  std::string_view unread() const { return {block_.data() + pos_, end_ - pos_}; }

  /// The number of columns of the last line read() took, before padding
  /// and at most the field's width.
  std::size_t last_length() const { return last_length_; }

  /// What the stream is called in diagnostics.
  const std::string& source() const { return source_; }

  /// Number of lines read so far: the 1-based number of the last line read.
  long line_number() const { return line_number_; }

  /// Bytes taken from the stream at a time.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  /// The width of the lines of a capture-history file, read by a faster path.
  static constexpr std::size_t kRecordWidth = 120;

 private:
  bool fill();  // refills the block; false at end of input

  /// Index of the next CR or LF from pos_ on, or end_. The terminators of
  /// the block are looked for 64 bytes at a time, as a window of bits kept
  /// between lines, so each byte is looked at once.
  std::size_t next_terminator() {
    // Also when the window is stale: pos_ - kStale wraps to a huge number.
    if (pos_ - window_ >= kWindow) load_window(pos_ & ~(kWindow - 1));
    std::uint64_t ahead = window_bits_ & (~std::uint64_t{0} << (pos_ - window_));
    while (ahead == 0) {
      if (window_ + kWindow >= end_) return end_;
      load_window(window_ + kWindow);
      ahead = window_bits_;
    }
    return window_ + static_cast<unsigned>(std::countr_zero(ahead));
  }

  /// Takes the window of the kWindow bytes from `at` (a multiple of
  /// kWindow, below end_); the bytes past end_ that it may take are zeros,
  /// put there by fill(), so no terminators.
  void load_window(std::size_t at) {
    window_ = at;
    window_bits_ = terminator_bits(block_.data() + at);
  }

  /// Steps over the terminator at pos_.
  void end_line() {
    const char terminator = block_[pos_++];
    if (terminator == '\r') {
      if (pos_ < end_) {
        if (block_[pos_] == '\n') ++pos_;
      } else {
        pending_cr_ = true;
      }
    }
  }

  static constexpr std::size_t kWindow = 64;
  // Past any position in the block: a window that holds none of them.
  static constexpr std::size_t kStale = kBlockSize + kWindow;

  std::istream* in_;
  std::string source_;
  // Past the block's bytes, room for a whole record line: a line that ends
  // in the block is copied as a fixed number of bytes, of which those past
  // its end are then replaced by blanks; and for a whole window of bits.
  // Left uninitialised, but for the window's bytes past the block's end:
  // other bytes past it are only ever copied and then overwritten, and
  // filling 64 KiB up front would cost more than the reading of a small file.
  static_assert(kWindow <= kRecordWidth, "a window from below the block's end stays within it");
  std::array<char, kBlockSize + kRecordWidth> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  // The window of terminator bits: where it starts in the block (kStale
  // before it is first needed in a block) and its bits.
  std::size_t window_ = kStale;
  std::uint64_t window_bits_ = 0;
  bool at_end_ = false;
  bool pending_cr_ = false;  // last line ended in CR at the end of a block
  // A line that read_view could not leave in the block, gathered here.
  std::array<char, kRecordWidth> gathered_;
  long line_number_ = 0;
  std::size_t last_length_ = 0;
};

inline void copy_record_line(char* to, const char* from, std::size_t length) {
  constexpr std::size_t kWidth = LineReader::kRecordWidth;
  std::memcpy(to, from, kWidth);
  if (length < kWidth) std::memset(to + length, ' ', kWidth - length);
}

}  // namespace obrantis
