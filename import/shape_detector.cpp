#include "import/shape_detector.h"

#include "import/table_reader.h"

namespace obrantis::import {

ImportShape detect_shape(std::string_view line) {
  const char delimiter = table_delimiter(line);
  if (delimiter == ',') return ImportShape::table;
  const auto start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return ImportShape::histories;
  const auto stop = line.find_first_of(" \t;", start);
  const std::string_view word = line.substr(start, stop == std::string_view::npos ? stop : stop - start);
  const char first = word[0];
  const bool code = (first >= '0' && first <= '9') || first == '.' || first == '-';
  // A name alone on the line heads a table of one column (of history strings).
  const bool alone = stop == std::string_view::npos || line.find_first_not_of(" \t", stop) == std::string_view::npos;
  if (!code && alone) return ImportShape::table;
  if (!code) return delimiter != 0 ? ImportShape::table : ImportShape::codes;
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

namespace obrantis {

std::optional<ImportShape> import_shape_named(std::string_view name) {
  if (name == "histories") return ImportShape::histories;
  if (name == "table") return ImportShape::table;
  if (name == "codes") return ImportShape::codes;
  return std::nullopt;
}

}  // namespace obrantis

namespace obrantis {

std::string_view choice_kind_name(ChoiceKind kind) {
  switch (kind) {
    case ChoiceKind::count_column: return "count_column";
    case ChoiceKind::count_columns: return "count_columns";
    case ChoiceKind::group_level: return "group_level";
    case ChoiceKind::code_meanings: return "code_meanings";
    case ChoiceKind::history_columns: return "history_columns";
    case ChoiceKind::capture_columns: return "capture_columns";
    case ChoiceKind::date_order: return "date_order";
  }
  return "";
}

std::string_view role_name(ColumnRole role) {
  switch (role) {
    case ColumnRole::history: return "history";
    case ColumnRole::count: return "count";
    case ColumnRole::group: return "group";
    case ColumnRole::id: return "id";
    case ColumnRole::occasion: return "occasion";
    case ColumnRole::lost: return "lost";
    case ColumnRole::not_read: return "not read";
  }
  return "";
}

}  // namespace obrantis
