#pragma once
// History strings followed by count columns: "1101  3 0 ;". One character a
// period; blanks or tabs between the history and each count; a ";" at the
// end or not. A negative count is that many animals lost at their last capture.
//
// Columns after the counts (individual covariates: "1101 1 0.53 NA -1.2 ;")
// are not read. With --counts N the first N columns are the counts. Without
// it the counts end at the first column that is not a whole number in every
// line, so the whole file is read before the counts are known: each line is
// tallied by its history and the values of the columns that may still be
// counts, and memory grows with the distinct (history, counts) pairs, not
// with the lines.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/shape_reader.h"

namespace obrantis::import {

class HistoriesReader final : public ShapeReader {
 public:
  /// Beyond this many count columns the import does not take them all for
  /// counts unasked: the last ones may be covariates of whole numbers.
  static constexpr std::size_t kFewCountColumns = 4;

  /// Throws RuntimeFailure when --counts is not a number of columns.
  explicit HistoriesReader(ImportState& state);
  bool read(std::string_view line, long number) override;
  std::string describe() const override;
  void reading(ImportReading& reading) const override;
  /// Settles the count columns and tallies every line read into the state.
  void finish() override;

  /// The columns after the history taken for counts (as far as known before finish()).
  std::size_t count_columns() const { return counts_; }
  /// The columns after the history not read (covariates).
  std::size_t columns_not_read() const { return columns_ > counts_ ? columns_ - counts_ : 0; }

 private:
  struct TooLarge {
    long line = 0;          ///< 0: none
    std::size_t column = 0;
    std::string text;
  };
  void cut_counts(std::size_t counts);
  /// Adds `lines` lines (the first at `first`) to the entry of the key (caught, lost_code, values).
  void tally(std::uint64_t caught, bool lost_code, const std::int64_t* values, long first, std::int64_t lines);
  void grow();

  ImportState& state_;
  std::optional<std::size_t> given_;  ///< --counts
  bool first_ = true;
  std::size_t columns_ = 0;  ///< columns after the history (the first line's; at least --counts)
  std::size_t counts_ = 0;   ///< columns that are, or may still be, counts
  std::vector<std::int64_t> values_;
  std::vector<TooLarge> too_large_;  ///< per column, the first whole number past 2147483647
  // The lines tallied, one entry per distinct key, in the order of their
  // first line: caught periods, lost code, first line, lines, then the
  // values of the `counts_` columns that may be counts; and an open-addressed
  // index of the entries (0 a free slot, else the entry's number + 1).
  static constexpr std::size_t kFixed = 4;
  std::size_t width_ = 0;
  std::vector<std::int64_t> entries_;
  std::vector<std::uint32_t> slots_;
};

}  // namespace obrantis::import
