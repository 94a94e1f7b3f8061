// A table held in memory as its columns (an R data frame): no text is split
// and no header row is looked for; the rows go to the same row readers as a
// table's text, and places are named by row and column.

#include <algorithm>
#include <memory>

#include "core/failure.h"
#include "core/quoting.h"
#include "import/completion.h"
#include "import/table_reader.h"

namespace obrantis {

using namespace import;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
/// The same three bytes read as Latin-1 and written as UTF-8 ("ï»¿").
constexpr std::string_view kByteOrderMarkAsLatin1 = "\xC3\xAF\xC2\xBB\xC2\xBF";

/// `text` without a byte-order mark at its start; `removed` tells whether it had one.
std::string_view without_mark(std::string_view text, bool& removed) {
  for (const auto mark : {kByteOrderMark, kByteOrderMarkAsLatin1}) {
    if (text.starts_with(mark)) {
      removed = true;
      return text.substr(mark.size());
    }
  }
  return text;
}

/// Fails when the history named by the options is a column of numbers, whose zeros in front are lost.
void check_history_text(std::span<const ImportColumn> columns, const ImportOptions& options) {
  const std::string& history = options.history;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const bool named = columns[k].name == history ||
                       (history.find_first_not_of("0123456789") == std::string::npos && history.size() < 6 &&
                        !history.empty() && std::stoul(history) == k + 1);
    if (!named || !columns[k].numbers) continue;
    std::string example;
    for (const auto cell : columns[k].cells) {
      if (!cell.empty() && cell[0] != '0' && cell.size() >= 2) {
        example = " (" + std::string(cell) + " may have been 0" + std::string(cell) + ")";
        break;
      }
    }
    fail("column " + shown(columns[k].name) + " holds numbers, which have lost the zeros in front of the histories" +
         example + "; keep the histories as text");
  }
}

}  // namespace

ImportResult import_columns(std::span<const ImportColumn> columns, const ImportOptions& options) noexcept {
  std::unique_ptr<RowReader> rows;
  std::unique_ptr<ImportState> state;
  return guarded(
      [&] {
        const std::vector<std::string> intervals = checked_options(options);
        if (columns.empty()) fail("the table has no column");
        const std::size_t n = columns[0].cells.size();
        std::vector<std::string> names;
        std::vector<std::string> warnings;
        std::string first_cell;
        for (const auto& column : columns) {
          if (column.cells.size() != n) {
            fail("column " + shown(column.name) + " has " + std::to_string(column.cells.size()) + " rows, column " +
                 shown(columns[0].name) + " " + std::to_string(n));
          }
          names.push_back(column.name);
        }
        // A byte-order mark kept by the reading of a file: in the first name, or in the first cell.
        bool removed = false;
        names[0] = std::string(without_mark(names[0], removed));
        if (removed) {
          warnings.push_back("the first column's name began with a byte-order mark (the bytes EF BB BF), which was removed");
        }
        removed = false;
        if (n > 0) first_cell = std::string(without_mark(columns[0].cells[0], removed));
        if (removed) {
          warnings.push_back("the first cell began with a byte-order mark (the bytes EF BB BF), which was removed");
        }
        if (!options.history.empty()) check_history_text(columns, options);
        state = std::make_unique<ImportState>(options);
        rows = make_row_reader(*state);
        rows->start(names);
        std::vector<std::string_view> cells(columns.size());
        for (std::size_t r = 0; r < n; ++r) {
          for (std::size_t k = 0; k < columns.size(); ++k) cells[k] = columns[k].cells[r];
          if (r == 0) cells[0] = first_cell;
          rows->read(cells, static_cast<long>(r + 1));
        }
        rows->finish();
        if (n == 0) fail("the table has no row");

        ImportReading reading;
        rows->describe(reading);
        for (const auto& column : reading.columns) {
          if (column.role != ColumnRole::history || !columns[column.column - 1].numbers || state->periods < 2) continue;
          // A history string read as a number: a run of one code per column is numbers rightly.
          if (std::count_if(reading.columns.begin(), reading.columns.end(),
                            [](const ColumnReading& c) { return c.role == ColumnRole::history; }) > 1) {
            continue;
          }
          ImportOptions named = options;
          named.history = std::to_string(column.column);
          check_history_text(columns, named);
        }
        SummaryFigures figures;
        figures.encoding = "columns in memory";
        figures.row = options.names.row;
        figures.lines = static_cast<std::int64_t>(n);
        figures.groups = rows->groups();
        figures.counts = rows->counts();
        ImportResult result = complete(*state, intervals, std::move(reading), std::move(figures));
        result.warnings = std::move(warnings);
        return result;
      },
      [&] {
        ImportReading reading;
        if (rows) rows->describe(reading);
        return reading;
      });
}

}  // namespace obrantis
