/*
 * Cuts delimited text into rows of cells and hands them to a row reader. The first row is the
 * header, possibly spread over several lines when a quoted cell holds line ends; it settles the
 * delimiter and the column names. Each later row is split with that delimiter, checked against the
 * header's cell count, and passed to the RowReader chosen at construction. A row whose quoted cell
 * is still open waits in pending_ and is rejoined with the next lines until the cell closes.
 * finish rejects a cell left open and starts the row reader even when there are no data rows.
 */
#include "import/table_reader.h"

#include "core/failure.h"
#include "core/quoting.h"
#include "import/capture_table.h"
#include "import/history_table.h"

namespace obrantis::import {

// A quote toggles in_quotes, so delimiters inside a quoted cell are ignored. Each kind is only
// noted as seen, and the fixed precedence picks among them: "a,b;c" gives ';'.
char table_delimiter(std::string_view header) {
  bool seen[3] = {false, false, false};
  bool in_quotes = false;
  for (const char c : header) {
    if (c == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    if (c == '\t') seen[0] = true;
    if (c == ';') seen[1] = true;
    if (c == ',') seen[2] = true;
  }
  return seen[0] ? '\t' : seen[1] ? ';' : seen[2] ? ',' : 0;
}

std::unique_ptr<RowReader> make_row_reader(ImportState& state) {
  // Naming an id or an occasion column makes each row one capture; otherwise each row holds a
  // whole history.
  if (!state.options.id.empty() || !state.options.occasion.empty()) return make_capture_table(state);
  return std::make_unique<HistoryTable>(state);
}

TableReader::TableReader(ImportState& state) : state_(state), rows_(make_row_reader(state)) {}

TableReader::~TableReader() = default;

bool TableReader::split(std::string_view line, long number) {
  cells_.clear();
  std::size_t unquoted = 0;
  std::size_t i = 0;
  // Only spaces are skipped, since a tab may be the delimiter.
  const auto skip_blanks = [&] {
    while (i < line.size() && line[i] == ' ') ++i;
  };
  for (;;) {
    skip_blanks();
    if (i < line.size() && line[i] == '"') {
      const std::size_t start = ++i;
      bool doubled = false;
      for (;;) {
        const auto close = line.find('"', i);
        if (close == std::string_view::npos) return false;  // the cell goes on on the next line
        // Two quotes in a row inside a quoted cell stand for one quote and do not close it.
        if (close + 1 < line.size() && line[close + 1] == '"') {
          doubled = true;
          i = close + 2;
          continue;
        }
        i = close + 1;
        break;
      }
      // The cell runs from after the opening quote to before the closing one, at i - 1.
      std::string_view cell = line.substr(start, i - 1 - start);
      if (doubled) {
        // The unescaped texts are reused row after row, counted by unquoted within this row.
        // Growing the deque leaves earlier strings in place, so views already pushed into cells_
        // stay valid.
        if (unquoted_.size() <= unquoted) unquoted_.emplace_back();
        std::string& text = unquoted_[unquoted++];
        text.clear();
        // Each doubled quote becomes one: a""b is unescaped as a"b.
        for (std::size_t k = 0; k < cell.size(); ++k) {
          text += cell[k];
          if (cell[k] == '"') ++k;
        }
        cell = text;
      }
      cells_.push_back(cell);
      skip_blanks();
      // After a quoted cell only blanks and then the delimiter or the line's end may come. With no
      // delimiter at all, only the line's end may come.
      if (i < line.size() && (delimiter_ == 0 || line[i] != delimiter_)) {
        fail(state_.options.names.row + " " + std::to_string(number) + ", cell " + std::to_string(cells_.size()) +
             ": " + (delimiter_ == 0 ? std::string("the line's end")
                                     : "a delimiter (" + std::string(delimiter_ == '\t' ? "a tab" : quoted({&delimiter_, 1})) +
                                           ") or the line's end") +
             " was expected after the quoted cell, not " + quoted(line.substr(i, 1)));
      }
    } else {
      const std::size_t start = i;
      // With no delimiter (a table of one column) the rest of the line is a single cell.
      const auto stop = delimiter_ == 0 ? std::string_view::npos : line.find(delimiter_, i);
      i = stop == std::string_view::npos ? line.size() : stop;
      std::size_t last = i;
      while (last > start && line[last - 1] == ' ') --last;
      cells_.push_back(line.substr(start, last - start));
    }
    // A line ending in a delimiter gets one more, empty, cell: "a," splits into "a" and "".
    if (i >= line.size()) return true;
    ++i;  // the delimiter
  }
}

bool TableReader::read(std::string_view line, long number) {
  std::string_view text = line;
  long first_line = number;
  // A row is still open: this line is joined to it with the line end that the quoted cell holds.
  if (!pending_.empty()) {
    pending_ += '\n';
    pending_ += line;
    if (pending_.size() > (std::size_t{1} << 20)) {
      fail(state_.options.names.row + " " + std::to_string(pending_line_) +
           ": a quoted cell that begins on this line is still open after 1 MiB of text (a quote missing?)");
    }
    // A line without a quote cannot end the open quoted cell: splitting the
    // text again would only find it still open, at a cost that grows with it.
    if (line.find('"') == std::string_view::npos) return header_read_;
    text = pending_;
    first_line = pending_line_;
  }
  // The delimiter is settled from the header text alone. Later rows never change it, even if their
  // cells hold other delimiters.
  if (!header_read_) {
    delimiter_ = table_delimiter(text);
    if (!split(text, first_line)) {
      // Only the row's first line starts pending_, so messages name the line where the open cell
      // began.
      if (pending_.empty()) {
        pending_ = line;
        pending_line_ = number;
      }
      return false;
    }
    for (const auto cell : cells_) names_.emplace_back(cell);
    pending_.clear();
    header_read_ = true;
    ++state_.header_lines;
    return false;
  }
  if (!split(text, first_line)) {
    if (pending_.empty()) {
      pending_ = line;
      pending_line_ = number;
    }
    // The line belongs to a data row that is still open, so it counts as data.
    return true;
  }
  if (!started_) {
    // R's write.table output names every column but the row names.
    if (cells_.size() == names_.size() + 1) names_.insert(names_.begin(), "");
    rows_->start(names_);
    started_ = true;
  }
  // With the row names' column added, the message says so; e.g. 5 cells against a header of 4
  // names fails here.
  if (cells_.size() != names_.size()) {
    fail(state_.options.names.row + " " + std::to_string(first_line) + ": this row has " +
         std::to_string(cells_.size()) + (cells_.size() == 1 ? " cell" : " cells") + ", the header row " +
         std::to_string(names_.size()) + (names_[0].empty() ? " (with the row names)" : ""));
  }
  rows_->read(cells_, first_line);
  // The rows read out of pending_ are done with it.
  pending_.clear();
  return true;
}

void TableReader::finish() {
  if (!pending_.empty()) {
    fail(state_.options.names.row + " " + std::to_string(pending_line_) +
         ": the quoted cell that begins on this line does not end before the file does");
  }
  // A table with a header but no data rows still starts the row reader with the names, so its
  // finish sees the columns.
  if (!started_) {
    if (!header_read_) fail("the table has no header row");
    rows_->start(names_);
    started_ = true;
  }
  rows_->finish();
}

std::string TableReader::describe() const {
  ImportReading reading;
  this->reading(reading);
  return reading.shape;
}

// The row reader describes the columns first. The delimiter's wording is then put in front of its
// shape, e.g. "a table (comma-separated), ...".
void TableReader::reading(ImportReading& reading) const {
  rows_->describe(reading);
  std::string shape = "a table (";
  shape += delimiter_ == '\t' ? "tab-separated" : delimiter_ == ';' ? "semicolon-separated"
           : delimiter_ == ',' ? "comma-separated" : "one column";
  shape += ")";
  if (!reading.shape.empty()) shape += ", " + reading.shape;
  reading.shape = shape;
}

}  // namespace obrantis::import
