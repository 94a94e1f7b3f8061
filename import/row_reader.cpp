/*
 * Resolves a column reference from an option to a column index, and words places in a table for
 * messages. column_named tries an exact name first and then a 1-based number. When neither
 * matches, it throws with every column listed. column_words and table_place build the "name
 * (number)" and "row N, column ..." phrases that failure messages use.
 */
#include "import/row_reader.h"

#include "core/failure.h"
#include "core/quoting.h"

namespace obrantis::import {

std::size_t column_named(const std::vector<std::string>& columns, const std::string& reference,
                         const std::string& option) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (columns[k] == reference) return k;
  }
  // Digits are read as a 1-based number only after no name matched, so a column literally named
  // "2" wins over the second column. Five digits at most keeps stoul in range. With four columns,
  // "3" returns index 2 and "0" or "9" fall through to the failure.
  if (!reference.empty() && reference.size() < 6 && reference.find_first_not_of("0123456789") == std::string::npos) {
    const std::size_t k = std::stoul(reference);
    if (k >= 1 && k <= columns.size()) return k - 1;
  }
  std::string list;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (k != 0) list += ", ";
    list += std::to_string(k + 1);
    if (!columns[k].empty()) {
      list += ' ';
      list += shown(columns[k]);
    }
  }
  fail(option + " " + shown(reference) + ": the table has no such column; its columns are " + list);
}

std::string column_words(const std::vector<std::string>& columns, std::size_t k) {
  if (columns[k].empty()) return "column " + std::to_string(k + 1);
  return shown(columns[k]) + " (" + std::to_string(k + 1) + ")";
}

std::string table_place(const OptionNames& names, long row, const std::vector<std::string>& columns,
                        std::size_t k) {
  const std::string place = names.row + " " + std::to_string(row) + ", ";
  if (k < columns.size() && !columns[k].empty()) return place + "column " + column_words(columns, k);
  return place + "column " + std::to_string(k + 1);
}

}  // namespace obrantis::import
