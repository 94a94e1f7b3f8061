/*
 * Builds the text of the import summary. columns_summary walks the reading's columns once per
 * role, in the order history, count, group, id, occasion, lost. It joins runs of neighbouring
 * history or count columns into one range, then lists the columns not read. write_summary lays out
 * SummaryFigures as labelled rows and leaves out the optional rows whose text is empty or whose
 * figures are all zero.
 */
#include "import/summary.h"

#include "import/code_map.h"
#include "core/quoting.h"

namespace obrantis::import {
namespace {

// The noun is singular only for exactly 1: plural(3, "line", "lines") gives the count followed by
// " lines".
std::string plural(std::int64_t n, const char* one, const char* many) {
  return with_commas(n) + " " + (n == 1 ? one : many);
}

// A column without a name is called by the number the reading stores for it, e.g. "column 1" for
// R's row names.
std::string named(const ColumnReading& column) {
  return column.name.empty() ? "column " + std::to_string(column.column) : shown(column.name);
}

}  // namespace

std::string columns_summary(const ImportReading& reading) {
  std::string text;
  const auto& columns = reading.columns;
  // How a role was settled: "given" or "inferred", followed by the reason when there is one, e.g.
  // "inferred: its name".
  const auto how = [](const ColumnReading& column) {
    std::string words = column.given ? "given" : "inferred";
    if (!column.why.empty()) words += ": " + column.why;
    return words;
  };
  for (const ColumnRole role : {ColumnRole::history, ColumnRole::count, ColumnRole::group, ColumnRole::id,
                                ColumnRole::occasion, ColumnRole::lost}) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (columns[k].role != role) continue;
      // A run only takes neighbours with the same role, the same given flag and the same reason,
      // so the single "given" or "inferred" text shown for the run is true of each of its columns.
      std::size_t last = k;
      // Period columns side by side are one history, and count columns side by side one part.
      while ((role == ColumnRole::history || role == ColumnRole::count) && last + 1 < columns.size() &&
             columns[last + 1].role == role && columns[last + 1].given == columns[k].given &&
             columns[last + 1].why == columns[k].why) {
        ++last;
      }
      if (!text.empty()) text += "; ";
      text += role_name(role);
      if (last == k) {
        text += " ";
        text += named(columns[k]);
        text += " (";
        if (!columns[k].name.empty()) text += std::to_string(columns[k].column) + ", ";
        text += how(columns[k]);
        text += ")";
      } else {
        // Four history columns 2 to 5 read as "history columns 2-5 (ch1 to ch4, inferred)". Names
        // are shown only when both ends of the run have one.
        text += " columns " + std::to_string(columns[k].column) + "-" + std::to_string(columns[last].column) + " (";
        if (!columns[k].name.empty() && !columns[last].name.empty()) {
          text += named(columns[k]) + " to " + named(columns[last]) + ", ";
        }
        text += how(columns[k]) + ")";
      }
      // Moving k to the run's end keeps its other columns from being listed again; the loop's ++k
      // then passes it.
      k = last;
    }
  }
  // Columns of no role are gathered into one "not read" part at the end, with the number after
  // each named column, e.g. "not read: id (1), sex (4)".
  std::string unread;
  for (const auto& column : columns) {
    if (column.role != ColumnRole::not_read) continue;
    unread += (unread.empty() ? "" : ", ") + named(column);
    if (column.name.empty()) {
      if (!column.why.empty()) unread += " (" + column.why + ")";
    } else {
      unread += " (" + std::to_string(column.column) + (column.why.empty() ? "" : ", " + column.why) + ")";
    }
  }
  if (!unread.empty()) text += (text.empty() ? "" : "; ") + std::string("not read: ") + unread;
  return text;
}

std::string write_summary(const SummaryFigures& f) {
  // The heading names the file read, or says "summary" when there is no file name.
  std::string text = "obrantis import: " + (f.source.empty() ? std::string("summary") : f.source) + "\n";
  const auto row = [&](const char* label, const std::string& value) {
    text += "  ";
    text += label;
    // The longest label, "intervals:", has 10 characters, so the padding is never negative. Every
    // value starts 14 characters in: 2 spaces plus the 12-character label field.
    text.append(12 - std::string_view(label).size(), ' ');
    text += value;
    text += '\n';
  };
  row("shape:", f.shape + ", " + f.encoding);
  if (!f.columns.empty()) row("columns:", f.columns);
  row("periods:", std::to_string(f.periods));
  if (!f.intervals.empty()) row("intervals:", f.intervals + " (from the occasions)");
  // The noun for lines comes from f.row, so columns from memory are counted as "rows". The data
  // lines are called captures or histories as f.captures says.
  row("lines:", plural(f.lines, (f.row + "").c_str(), (f.row + "s").c_str()) + " read: " + (f.captures ? plural(f.data_lines, "capture", "captures") : plural(f.data_lines, "history", "histories")) + ", " +
                    plural(f.header_lines, "header row", "header rows") + ", " +
                    plural(f.comment_lines, "comment line", "comment lines") + " and " +
                    plural(f.blank_lines, "blank line", "blank lines") + " skipped");
  row("counts:", f.counts);
  if (!f.groups.empty()) row("groups:", f.groups);
  row("codes:", f.codes);
  // The "left out" row appears only when at least one of its four counts is nonzero, and its parts
  // are joined with "; ".
  if (f.lines_without_animals != 0 || f.never_caught_lines != 0 || f.other_group_rows != 0 || f.rows_without_id != 0) {
    std::string left;
    if (f.rows_without_id != 0) left = plural(f.rows_without_id, f.row.c_str(), (f.row + "s").c_str()) + " without an ID (empty or NA)";
    if (f.other_group_rows != 0) {
      if (!left.empty()) left += "; ";
      left += plural(f.other_group_rows, "row", "rows") + " of other groups";
    }
    if (f.lines_without_animals != 0) {
      if (!left.empty()) left += "; ";
      left += plural(f.lines_without_animals, "line", "lines") + " with no animals in the count taken";
    }
    if (f.never_caught_lines != 0) {
      if (!left.empty()) left += "; ";
      // Never-caught animals are counted as animals, with the lines that held them in parentheses.
      left += plural(f.never_caught_animals, "animal", "animals") + " never caught (" +
              plural(f.never_caught_lines, "line", "lines") + "), which add nothing to the tables";
    }
    row("left out:", left);
  }
  row("animals:", with_commas(f.animals) + ", " + with_commas(f.lost_animals) + " of them lost");
  row("written:", plural(f.histories, "distinct history", "distinct histories") + ", " +
                      plural(f.loss_records, "loss record", "loss records"));
  return text;
}

}  // namespace obrantis::import
