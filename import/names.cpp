// The names of the importer's public values: a shape as the command line names it, a column's
// role and a kind of choice as messages and data carry them.

#include "import/import.h"

namespace obrantis {

std::optional<ImportShape> import_shape_named(std::string_view name) {
  if (name == "histories") return ImportShape::histories;
  if (name == "table") return ImportShape::table;
  if (name == "codes") return ImportShape::codes;
  return std::nullopt;
}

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
