#pragma once
// Delimited tables with a header row: comma, semicolon or tab between the
// cells, cells in double quotes or not (a quoted cell may hold delimiters,
// doubled quotes and line ends), R's write.csv output with its row names,
// and a table of one column. The text is cut into rows of cells here; what
// the columns mean is the row reader's (import/row_reader.h).

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "import/row_reader.h"
#include "import/shape_reader.h"

namespace obrantis::import {

/// The delimiter of a table with this header row: a tab, else a semicolon,
/// else a comma, whichever occurs first in that order outside quotes; 0 for none.
char table_delimiter(std::string_view header);

/// The reader of a table's rows that the options ask for: one row per
/// capture when an animal's or an occasion's column is named, else rows of
/// capture histories.
std::unique_ptr<RowReader> make_row_reader(ImportState& state);

class TableReader final : public ShapeReader {
 public:
  explicit TableReader(ImportState& state);
  ~TableReader() override;
  bool read(std::string_view line, long number) override;
  std::string describe() const override;
  void finish() override;

  std::string groups() const override { return rows_->groups(); }
  std::string counts() const override { return rows_->counts(); }
  void reading(ImportReading& reading) const override;

 private:
  /// Cuts `text` into cells_; false when a quoted cell is still open at its end.
  bool split(std::string_view text, long number);

  ImportState& state_;
  std::unique_ptr<RowReader> rows_;
  char delimiter_ = 0;
  bool header_read_ = false;
  bool started_ = false;
  std::vector<std::string> names_;
  std::vector<std::string_view> cells_;
  std::deque<std::string> unquoted_;  ///< cells that held doubled quotes, unescaped (a deque: views stay valid)
  std::string pending_;               ///< a row whose quoted cell goes on past its line
  long pending_line_ = 0;
};

}  // namespace obrantis::import
