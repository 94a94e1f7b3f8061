#pragma once
// The reader of one shape of file: it reads each data line (comments already
// blanked) into the import's state.

#include <string>
#include <string_view>

#include "import/import_state.h"

namespace obrantis::import {

class ShapeReader {
 public:
  virtual ~ShapeReader() = default;
  /// Reads one line that is neither blank nor a comment. Returns false when
  /// the line was a header row (column names) rather than data.
  virtual bool read(std::string_view line, long number) = 0;
  /// The shape as the summary shows it.
  virtual std::string describe() const = 0;
  /// The shape and every column's role, as far as known.
  virtual void reading(ImportReading& reading) const { reading.shape = describe(); }
  /// The groups part of the summary; empty for none.
  virtual std::string groups() const { return {}; }
  /// The counts part of the summary; empty when the count columns say it.
  virtual std::string counts() const { return {}; }
  /// Checks at the end of the file.
  virtual void finish() {}
};

/// Whether `c` separates the words of a line of histories or of codes.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// Reads a whole number (a sign, then digits) that fills `word`; false when
/// `word` is not one or its size passes 2147483647.
bool read_count(std::string_view word, std::int64_t& value);

}  // namespace obrantis::import
