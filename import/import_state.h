#pragma once
// What the reader of each shape hands on: the periods, the codes found, the
// count columns and the histories tallied, and the lines of each kind. One
// per import.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/code_map.h"
#include "import/count_columns.h"
#include "import/history_tally.h"
#include "import/import.h"

namespace obrantis::import {

/// Throws RuntimeFailure "line N, column C: message".
[[noreturn]] void fail_at(long line, std::size_t column, const std::string& message);

struct ImportState {
  explicit ImportState(const ImportOptions& options);

  const ImportOptions& options;
  CodeMap codes;
  CodeCounter code_counts;
  HistoryTally histories;
  CountColumns counts;

  int periods = 0;               ///< 0 until the first history is read
  std::vector<std::string> derived_intervals;  ///< interval lengths the data itself gives (one row per capture)
  long first_history_line = 0;   ///< the line that set `periods`
  std::int64_t data_lines = 0;
  std::int64_t header_lines = 0;
  std::int64_t lines_without_animals = 0;  ///< data lines whose chosen count is 0
  std::int64_t other_group_rows = 0;       ///< rows of a table left out for another group's level
  std::int64_t rows_without_id = 0;        ///< rows of captures without an animal's ID, left out
  bool captures = false;                   ///< each data line is one capture, not one history
  std::int64_t never_caught_lines = 0;     ///< data lines with animals but no capture
  std::int64_t never_caught_animals = 0;

  /// Sets the periods from the first history (of `length` codes, read at `line`,
  /// the history at `column`); later histories must have as many.
  void set_periods(std::size_t length, long line, std::size_t column);
  /// The failure for a history of `length` codes after the first.
  [[noreturn]] void fail_length(std::size_t length, long line, std::size_t column) const;

  /// A history read: its caught periods, whether a code said lost, the
  /// animals released and lost that the count columns give.
  void add(long line, std::uint64_t caught, bool lost_code, std::int64_t released, std::int64_t lost) {
    if (released + lost == 0) {
      ++lines_without_animals;
      return;
    }
    if (caught == 0) {
      ++never_caught_lines;
      never_caught_animals += released + lost;
      return;
    }
    if (code_counts.any_unknown()) return;  // the import fails at the end, listing the codes
    if (lost_code) {
      lost += released;
      released = 0;
    }
    if (released != 0) histories.add(caught, released, line);
    if (lost != 0) histories.add(caught | kLostFlag, lost, line);
  }
};

}  // namespace obrantis::import
