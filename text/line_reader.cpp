#include "text/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/failure.h"

namespace obrantis {

LineReader::LineReader(std::istream& in, std::string source)
    : in_(&in), source_(std::move(source)) {}

void LineReader::restart(std::istream& in, std::string source) {
  in_ = &in;
  source_ = std::move(source);
  pos_ = end_ = 0;
  window_ = kStale;
  at_end_ = false;
  pending_cr_ = false;
  line_number_ = 0;
}

bool LineReader::read(std::span<char> field) {
  if (pending_cr_) {
    // The CR that ended the last line closed its block; an LF opening the
    // next block belongs to that same terminator.
    pending_cr_ = false;
    if ((pos_ < end_ || fill()) && block_[pos_] == '\n') ++pos_;
  }
  if (pos_ == end_ && !fill()) return false;

  if (field.size() == kRecordWidth) {
    // A line that ends in the block: a copy of a fixed length, then blanks
    // past the line's end, both in loops of a fixed count that the compiler
    // turns into a few vector instructions.
    const std::size_t stop = next_terminator();
    if (stop < end_) {
      last_length_ = std::min(stop - pos_, kRecordWidth);
      copy_record_line(field.data(), block_.data() + pos_, stop - pos_);
      pos_ = stop;
      end_line();
      ++line_number_;
      return true;
    }
  }
  std::size_t column = 0;
  for (;;) {
    const std::size_t stop = next_terminator();
    const std::size_t taken = std::min(stop - pos_, field.size() - column);
    std::memcpy(field.data() + column, block_.data() + pos_, taken);
    column += taken;
    pos_ = stop;
    if (stop < end_) {
      end_line();
      break;
    }
    if (!fill()) break;  // a last line without a terminator
  }
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(column), field.end(), ' ');
  last_length_ = column;
  ++line_number_;
  return true;
}

std::string_view LineReader::peek(std::size_t count) {
  // A fresh block is read whole unless the stream ends within it, so at the
  // start of a stream it holds the few bytes asked for.
  if (pos_ == end_) fill();
  return {block_.data() + pos_, std::min(count, end_ - pos_)};
}

bool LineReader::fill() {
  pos_ = end_ = 0;
  window_ = kStale;
  if (at_end_) return false;
  errno = 0;
  in_->read(block_.data(), static_cast<std::streamsize>(kBlockSize));
  if (in_->bad()) {
    const int error = errno;  // before anything else can change it
    fail_io("read", source_, error);
  }
  end_ = static_cast<std::size_t>(in_->gcount());
  // A window of terminator bits may reach past the block's end.
  std::memset(block_.data() + end_, 0, kWindow);
  // A short block means the stream is exhausted: it is not asked again.
  if (end_ < kBlockSize) at_end_ = true;
  return end_ > 0;
}

}  // namespace obrantis
