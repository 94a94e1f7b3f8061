#pragma once
// An import fed block by block: the command line reads its file in blocks
// and hands each one on, so memory grows with the distinct histories (or
// the animals), never with the size of the file; only a table whose
// reading must be inferred keeps its rows until the last one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/comments.h"
#include "import/import.h"
#include "import/line_splitter.h"
#include "import/text_decoder.h"

namespace obrantis::import {
struct ImportState;
class ShapeReader;
}  // namespace obrantis::import

namespace obrantis {

class Importer {
 public:
  /// The size of the blocks a file is fed in: the command line reads this much at a time, and
  /// an import in memory feeds its bytes so too, so that both find a file's first fault alike.
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  /// Throws RuntimeFailure on options that cannot be used (a map, a title or
  /// intervals that cannot be read, --group with --pool).
  explicit Importer(ImportOptions options);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  /// Reads the next bytes of the file. Throws RuntimeFailure, naming the
  /// line, on the first line that cannot be read.
  void feed(std::string_view bytes);
  /// Ends the file: the input file and the summary (status 0). Throws
  /// RuntimeFailure when the import fails (import::ChoiceNeeded when it
  /// needs a choice). Call once.
  ImportResult finish();
  /// What each column was read as, as far as known (also after a failure).
  ImportReading reading() const;

 private:
  void read_line(std::string_view line);
  /// Throws RuntimeFailure when an option has no meaning for the shape read.
  void check_options_for(ImportShape shape) const;

  ImportOptions options_;
  std::vector<std::string> intervals_;
  import::TextDecoder decoder_;
  import::LineSplitter splitter_;
  import::CommentStripper comments_;
  std::unique_ptr<import::ImportState> state_;
  std::unique_ptr<import::ShapeReader> reader_;
  std::string scratch_;
  long line_number_ = 0;
  std::int64_t comment_lines_ = 0;
  std::int64_t blank_lines_ = 0;
};

}  // namespace obrantis
