#pragma once
// The summary an import writes on standard error: what was read, how, and
// what was written.

#include <cstdint>
#include <string>

namespace obrantis::import {

struct SummaryFigures {
  std::string source;       ///< the file's name; empty for none
  std::string shape;        ///< the shape read, in words
  std::string encoding;     ///< "UTF-8", "UTF-16LE", ...
  int periods = 0;
  std::int64_t lines = 0;
  std::int64_t data_lines = 0;
  std::int64_t header_lines = 0;
  std::int64_t comment_lines = 0;
  std::int64_t blank_lines = 0;
  std::string counts;       ///< the count columns with their animals, and the choice
  std::string groups;       ///< the group columns with the animals of each level; empty for none
  std::string codes;        ///< each code found, how it was read and how often
  std::int64_t lines_without_animals = 0;
  std::int64_t never_caught_lines = 0;
  std::int64_t never_caught_animals = 0;
  std::int64_t animals = 0;     ///< written
  std::int64_t histories = 0;   ///< records written
  std::int64_t loss_records = 0;
  std::int64_t lost_animals = 0;
};

std::string write_summary(const SummaryFigures& figures);

}  // namespace obrantis::import
