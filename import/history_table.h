#pragma once
// A table whose rows are capture histories: either one column of history
// strings (one code a period, "0110") or a run of columns of one code each.
// The reading is inferred only where exactly one fits every row of the
// file: until the last row, rows are kept and each column's facts gathered;
// a reading named by the options is read as the rows come. A count column
// is the one --count names or the one whose name says so (freq, frequency,
// count, n); otherwise each row is one animal. The other columns are not
// read, except to select rows (--group COLUMN=LEVEL, --lost COLUMN=VALUE).

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

#include "import/row_reader.h"

namespace obrantis::import {

class HistoryTable final : public RowReader {
 public:
  explicit HistoryTable(ImportState& state) : state_(state) {}
  void start(const std::vector<std::string>& names) override;
  void read(std::span<const std::string_view> cells, long row) override;
  void finish() override;
  void describe(ImportReading& reading) const override;
  std::string groups() const override;
  std::string counts() const override;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  /// What every cell of a column so far allows it to be.
  struct Facts {
    bool strings = true;        ///< every cell a string of two codes or more, all of one length
    std::size_t length = 0;     ///< that length (0 until the first cell)
    bool cells = true;          ///< every cell one code or a missing mark
    bool any_code = false;      ///< some cell holds a code, not a mark
    std::vector<std::string> codes;  ///< the distinct codes (characters of strings, or cells), the first few
    bool more_codes = false;
  };
  struct Levels {
    std::map<std::string, std::int64_t, std::less<>> animals;
    bool too_many = false;
  };
  struct Reading {
    std::vector<std::size_t> columns;  ///< one history column, or the period columns in order
    bool strings = false;
    std::string why;
  };

  std::size_t column_named(const std::string& reference, const std::string& option) const;
  std::string place(long row, std::size_t k) const { return table_place(state_.options.names, row, names_, k); }
  std::string column_words(std::size_t k) const;
  void gather(std::span<const std::string_view> cells);
  void decide();
  /// Takes the one reading the first row allows, when no later row can allow another.
  bool take_sole_reading();
  void take(const Reading& reading, bool given);
  /// Tallies one row whose count column gives `animals` (negative: lost).
  void tally(std::span<const std::string_view> cells, long row, std::int64_t animals);
  std::int64_t animals_of(std::string_view cell, long row) const;
  std::string codes_words(const std::vector<std::size_t>& columns) const;

  ImportState& state_;
  std::vector<std::string> names_;
  std::vector<ColumnRole> roles_;
  std::vector<bool> given_;
  std::vector<std::string> why_;
  std::vector<Facts> facts_;
  std::vector<Levels> levels_;
  Reading reading_;
  bool decided_ = false;
  std::size_t count_ = kNone;
  std::size_t selector_ = kNone;  ///< --group COLUMN=LEVEL
  std::string level_;
  std::size_t asked_group_ = kNone;  ///< --group COLUMN without a level
  std::size_t lost_column_ = kNone;  ///< --lost COLUMN=VALUE
  std::string lost_value_;
  std::int64_t selected_rows_ = 0;
  std::int64_t released_ = 0;  ///< animals of the rows taken, by the count column
  std::int64_t lost_ = 0;
  long first_row_ = 0;
  std::int64_t rows_ = 0;

  // Rows kept until the reading is decided, merged: the cells of the columns that can still
  // matter (those that may hold the histories, the count and the selecting columns), each
  // distinct combination once with its first row and how many rows hold it. Memory grows with
  // the distinct combinations, which an ID column of one length makes as many as the rows.
  struct Kept {
    long first_row = 0;
    std::int64_t rows = 0;
  };
  void keep(std::span<const std::string_view> cells, long row);
  void set_kept_columns();
  static void add_cell(std::string& key, std::string_view cell);
  std::vector<std::size_t> kept_columns_;
  std::unordered_map<std::string, Kept> kept_;
  std::vector<std::pair<const std::string*, Kept*>> kept_order_;
  std::string key_;
};

}  // namespace obrantis::import
