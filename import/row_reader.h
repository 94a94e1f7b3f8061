#pragma once
// The reader of a table's rows, whether they come from delimited text (the
// table reader splits each line into cells) or from columns held in memory
// (import_columns). It sees the column names once, then every row as its
// cells, and names places as "<row word> N, column NAME".

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.h"
#include "import/import_state.h"

namespace obrantis::import {

class RowReader {
 public:
  virtual ~RowReader() = default;
  /// The column names (a name may be empty: R's row names), before any row.
  virtual void start(const std::vector<std::string>& names) = 0;
  /// One row, as many cells as names; `row` its line in the file (or row in memory).
  virtual void read(std::span<const std::string_view> cells, long row) = 0;
  /// After the last row: settles what is still open and tallies into the state.
  virtual void finish() = 0;
  /// The shape and every column's role, as far as known.
  virtual void describe(ImportReading& reading) const = 0;
  /// The groups part of the summary; empty for none.
  virtual std::string groups() const { return {}; }
  /// The counts part of the summary.
  virtual std::string counts() const = 0;
};

/// The column `reference` names: a name of `columns` (the first of several alike), else its
/// number. Throws RuntimeFailure naming `option` and listing the columns when there is none.
std::size_t column_named(const std::vector<std::string>& columns, const std::string& reference,
                         const std::string& option);

/// "section (3)" for a column with a name, "column 3" for one without.
std::string column_words(const std::vector<std::string>& columns, std::size_t k);

/// "line 24, column section (3)": a place in a table, by its row and its column's name and number.
std::string table_place(const OptionNames& names, long row, const std::vector<std::string>& columns, std::size_t k);

}  // namespace obrantis::import
