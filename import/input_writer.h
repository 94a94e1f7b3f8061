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

/// Throws RuntimeFailure when `title` cannot be a TITLE line's text: longer
/// than the kMaxTitle bytes the converter keeps (the message counts its
/// characters, and its bytes when they differ), a control character, or the
/// word PERIODS, which makes any header line the PERIODS directive.
/// `option` is the title's name in messages, as the front end calls it.
void check_title(std::string_view title, std::string_view option = "--title");

/// A title made from what was read, cut to fit.
std::string made_title(std::string_view source, std::string_view choice);

/// The interval lengths the model script holds as given: the converter reads
/// a length into a float and writes it in a field of eight columns with four
/// decimals (F8.4), so a length below 0.0001 comes out as 0.0000 or not at
/// all, one of 1000 or more as asterisks or Infinity, and a fifth decimal is
/// rounded away. The range, as messages show it.
inline constexpr std::string_view kIntervalRange = "from 0.0001 to 999.9999 with at most four decimals";

/// The text to write for the interval length `length`, a decimal number
/// (digits with an optional point, blanks around it ignored): its shortest
/// form ("1.50" gives "1.5", "002" gives "2"), so the same lengths always give
/// the same bytes. Throws RuntimeFailure naming the value and kIntervalRange
/// unless the model script would hold exactly this number.
std::string interval_length_text(std::string_view length);

/// The text to write for an interval length the importer works out itself
/// (from dates, say): `length` rounded to the four decimals the model script
/// holds, in its shortest form. Throws RuntimeFailure naming the value and
/// the range when the rounded length is not from 0.0001 to 999.9999 (or the
/// value is not a number).
std::string interval_length_text(double length);

/// The interval lengths of --intervals, e.g. "1,1,2.5", each as
/// interval_length_text() writes it. Throws RuntimeFailure naming the
/// interval, its text and the range otherwise; `option` names the lengths in
/// messages, as the front end calls them.
std::vector<std::string> parse_intervals(std::string_view text, std::string_view option = "--intervals");

/// The whole input file.
std::string write_input_file(std::string_view title, int periods, const std::vector<std::string>& intervals,
                             const std::vector<HistoryTally::Record>& records);

}  // namespace obrantis::import
