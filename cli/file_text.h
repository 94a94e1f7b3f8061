#pragma once
// The text of a file that a run writes, passed on to the file a block at a
// time: a run holds one block of text in memory, whatever the file's size.

#include <array>
#include <ostream>
#include <streambuf>

#include "cli/platform.h"

namespace obrantis {

/// An output stream's buffer that writes into a KeptFile, over the file's
/// older content from its start. One FileText serves the files of a run in
/// turn: begin() one, write its text through an std::ostream, finish() it.
/// The first failed write is kept and given by finish(); the text after it
/// is dropped.
class FileText : public std::streambuf {
 public:
  FileText() { setp(block_.data(), block_.data() + block_.size()); }
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;

  /// Starts the text of `file`, which must be open; nothing reaches the
  /// file before the block fills or finish().
  void begin(platform::KeptFile& file);

  /// Writes the rest of the text and cuts the file after it, so that it
  /// holds this text alone (also after a failed write: what was written
  /// stays). Gives the first error (errno), 0 when there was none.
  int finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  /// Passes what the block holds on to the file and empties the block.
  void drain();

  platform::KeptFile* file_ = nullptr;
  bool rewound_ = false;
  int error_ = 0;
  std::array<char, std::size_t{1} << 14> block_;
};

}  // namespace obrantis
