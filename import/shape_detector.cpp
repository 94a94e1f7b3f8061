/*
 * Classifies a file's first significant line as a table header, history strings or codes per
 * period. The decision combines the table delimiter with whether the line's first word starts like
 * a code (digit, '.' or '-'). shape_name gives the word that options and messages use for each
 * shape.
 */
#include "import/shape_detector.h"

#include "import/table_reader.h"

namespace obrantis::import {

ImportShape detect_shape(std::string_view line) {
  const char delimiter = table_delimiter(line);
  if (delimiter == ',') return ImportShape::table;
  const auto start = line.find_first_not_of(" \t");
  // A line of blanks alone is taken as histories; this also guards word[0] below.
  if (start == std::string_view::npos) return ImportShape::histories;
  // The first word ends at a blank or a semicolon, so "1;0;1;1" yields the word "1".
  const auto stop = line.find_first_of(" \t;", start);
  const std::string_view word = line.substr(start, stop == std::string_view::npos ? stop : stop - start);
  const char first = word[0];
  const bool code = (first >= '0' && first <= '9') || first == '.' || first == '-';
  // A name alone on the line heads a table of one column (of history strings).
  const bool alone = stop == std::string_view::npos || line.find_first_not_of(" \t", stop) == std::string_view::npos;
  if (!code && alone) return ImportShape::table;
  if (!code) return delimiter != 0 ? ImportShape::table : ImportShape::codes;
  // A code word of two characters or more is a history string ("0110"). One character, or one that
  // starts with '-', is the code of one period, so "-1 0 1" gives codes.
  return word.size() >= 2 && first != '-' ? ImportShape::histories : ImportShape::codes;
}

std::string_view shape_name(ImportShape shape) {
  switch (shape) {
    case ImportShape::automatic: return "automatic";
    case ImportShape::histories: return "histories";
    case ImportShape::table: return "table";
    case ImportShape::codes: return "codes";
  }
  return "";
}

}  // namespace obrantis::import
