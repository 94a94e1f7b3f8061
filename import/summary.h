#pragma once
// The summary an import writes on standard error: what was read, how, and
// what was written.

#include <cstdint>
#include <string>

#include "import/import.h"

namespace obrantis::import {

struct SummaryFigures {
  std::string source;       ///< the file's name; empty for none
  std::string shape;        ///< the shape read, in words
  std::string columns;      ///< what each column was read as (columns_summary)
  std::string encoding;     ///< "UTF-8", "UTF-16LE", ...
  int periods = 0;
  std::int64_t lines = 0;
  std::string row = "line";  ///< what a line is called: "row" for columns in memory
  std::int64_t data_lines = 0;
  std::int64_t header_lines = 0;
  std::int64_t comment_lines = 0;
  std::int64_t blank_lines = 0;
  std::string counts;       ///< the count columns with their animals, and the choice
  std::string groups;       ///< the group columns with the animals of each level; empty for none
  std::string codes;        ///< each code found, how it was read and how often
  std::string intervals;    ///< interval lengths derived from the occasions; empty when given or none
  std::int64_t lines_without_animals = 0;
  std::int64_t other_group_rows = 0;
  std::int64_t rows_without_id = 0;
  bool captures = false;     ///< the data lines are captures, not histories
  std::int64_t never_caught_lines = 0;
  std::int64_t never_caught_animals = 0;
  std::int64_t animals = 0;     ///< written
  std::int64_t histories = 0;   ///< records written
  std::int64_t loss_records = 0;
  std::int64_t lost_animals = 0;
};

std::string write_summary(const SummaryFigures& figures);

/// "history ch (2, inferred: its name); count freq (3, given); not read: id (1), sex (4)"; empty
/// when the reading names no column.
std::string columns_summary(const ImportReading& reading);

}  // namespace obrantis::import
