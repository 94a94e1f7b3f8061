/*
 * FileText holds text in a 16 KiB block and passes it on to a KeptFile. begin resets its state for
 * each file, drain writes the block and empties it, and finish drains and cuts the file after the
 * text. A file is rewound only at its first drain, so one that never drains keeps its older
 * content.
 */
#include "cli/file_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace obrantis {

void FileText::begin(platform::KeptFile& file) {
  file_ = &file;
  rewound_ = false;
  error_ = 0;
  setp(block_.data(), block_.data() + block_.size());
}

void FileText::drain() {
  const std::string_view text(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(block_.data(), block_.data() + block_.size());
  if (error_ != 0) return;
  // The file is written over only once there is text for it, so a run that
  // stops before then leaves it as it was.
  if (!rewound_) {
    // finish always drains, so even an empty text rewinds the file and the cut leaves it empty.
    error_ = file_->rewind();
    rewound_ = error_ == 0;
    if (!rewound_) return;
  }
  error_ = file_->write(text);
}

int FileText::finish() {
  drain();
  if (rewound_) {
    // The cut runs even after a failed write; its own error is kept only when there was none
    // before.
    if (const int error = file_->cut(); error_ == 0) error_ = error;
  }
  return error_;
}

FileText::int_type FileText::overflow(int_type c) {
  drain();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FileText::xsputn(const char* text, std::streamsize count) {
  std::streamsize left = count;
  while (left > 0) {
    // Only a full block is drained: 3 blocks and 5 more bytes written onto an empty block leave
    // three drains and 5 bytes held.
    if (pptr() == epptr()) drain();
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    const std::streamsize taken = std::min(left, room);
    std::memcpy(pptr(), text, static_cast<std::size_t>(taken));
    pbump(static_cast<int>(taken));
    text += taken;
    left -= taken;
  }
  return count;
}

}  // namespace obrantis
