#pragma once
// Delimited tables with a header row: comma, semicolon or tab between the
// cells, cells in double quotes or not, R's write.csv output with its row
// names. Either a history column (found by its content or named with
// --history) or one column per period (--history FIRST-LAST, or every
// column of one-character codes); count columns (--count names one;
// otherwise every column of whole numbers); the other columns are groups,
// of which --group COLUMN=LEVEL takes one level.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "import/shape_reader.h"

namespace obrantis::import {

/// The delimiter of a table with this header row: a tab, else a semicolon,
/// else a comma, whichever occurs first in that order outside quotes; 0 for none.
char table_delimiter(std::string_view header);

class TableReader final : public ShapeReader {
 public:
  explicit TableReader(ImportState& state) : state_(state) {}
  bool read(std::string_view line, long number) override;
  std::string describe() const override;
  void finish() override;

  /// The animals of each level of each group column, for the summary.
  std::string groups() const;

 private:
  enum class Role : std::uint8_t { ignored, history, period, count, group };
  struct Group {
    std::size_t column = 0;
    std::map<std::string, std::int64_t, std::less<>> levels;
    std::map<std::string, std::int64_t, std::less<>>::iterator last;  ///< the level of the last row
    bool too_many = false;
  };

  void split(std::string_view line, long number);
  void start(long number);
  std::size_t column_named(const std::string& reference, const char* option) const;
  std::string cell_place(std::size_t k) const;

  ImportState& state_;
  char delimiter_ = 0;
  std::vector<std::string> names_;
  std::vector<std::string_view> cells_;
  std::vector<std::size_t> cell_columns_;  ///< the text column where each cell starts
  std::deque<std::string> unquoted_;  ///< cells that held doubled quotes, unescaped (a deque: views of them stay valid)
  std::vector<Role> roles_;
  std::vector<std::size_t> slots_;  ///< per column: its count or group index
  std::size_t history_ = 0;         ///< the history column, when there is one
  std::vector<std::size_t> periods_;  ///< the period columns, when there is no history column
  std::vector<std::size_t> count_columns_;
  std::vector<std::int64_t> values_;
  std::vector<Group> groups_;
  std::size_t selector_ = static_cast<std::size_t>(-1);  ///< the group column of --group COLUMN=LEVEL
  std::string level_;
  std::int64_t selected_rows_ = 0;
  bool started_ = false;
};

}  // namespace obrantis::import
