#pragma once
// The converter's input file that an import writes: TITLE, FORMAT, PERIODS,
// INTERVALS when given, then one record per distinct history (its codes as 0
// and 1, a blank, the animals right-aligned in a fixed field, negative for a
// loss record), each line within the columns the converter reads.

#include <string>
#include <string_view>
#include <vector>

#include "import/history_tally.h"

namespace obrantis::import {

inline constexpr std::size_t kMaxTitle = 114;  ///< columns 7-120 of the TITLE line

/// Throws RuntimeFailure when `title` cannot be a TITLE line's text: too long,
/// a control character, or the word PERIODS, which makes any header line the
/// PERIODS directive.
void check_title(std::string_view title);

/// A title made from what was read, cut to fit.
std::string made_title(std::string_view source, std::string_view choice);

/// The interval lengths of --intervals, e.g. "1,1,2.5": positive decimal
/// numbers separated by commas. Throws RuntimeFailure otherwise.
std::vector<std::string> parse_intervals(std::string_view text);

/// The whole input file.
std::string write_input_file(std::string_view title, int periods, const std::vector<std::string>& intervals,
                             const std::vector<HistoryTally::Record>& records);

}  // namespace obrantis::import
