#pragma once
// The importer: capture histories in the shapes users keep them (history
// strings with count columns, delimited tables, codes per period, one row
// per capture) turned into a complete obrantis input file. It never guesses:
// it infers a reading only where exactly one reading fits the whole file,
// says what it inferred, and otherwise stops with the choice as data
// (ImportChoice), which each front end words in its own terms. Needs the
// standard library only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace obrantis {

/// The shape of the lines of a file to import.
enum class ImportShape {
  automatic,  ///< recognised from the file itself
  histories,  ///< a history string, then count columns (blanks or tabs between, ";" at the end or not)
  table,      ///< a delimited table with a header row (comma, semicolon or tab)
  codes,      ///< one code per period, separated by blanks or ";", optionally followed by words
};

/// The shape its name on the command line ("histories", "table" or
/// "codes") stands for; nothing for any other name.
std::optional<ImportShape> import_shape_named(std::string_view name);

/// How a front end names each choice in its messages: the command line's
/// options by default; the R package gives its arguments' names.
struct OptionNames {
  std::string group = "--group";
  std::string pool = "--pool";
  std::string codes = "--codes";
  std::string history = "--history";
  std::string count = "--count";
  std::string counts = "--counts";
  std::string id = "--id";
  std::string occasion = "--occasion";
  std::string occasion_by = "--occasion-by";
  std::string date_order = "--date-order";
  std::string lost = "--lost";
  std::string title = "--title";
  std::string intervals = "--intervals";
  std::string shape = "--shape";
  /// What a place in the data is called: "line" in a file, "row" in R's columns.
  std::string row = "line";
};

/// The choices of `obrantis import`; an empty text means the option was not given.
struct ImportOptions {
  ImportShape shape = ImportShape::automatic;  ///< --shape
  std::string group;      ///< --group: a count column (number or name), or COLUMN=LEVEL of a table
  bool pool = false;      ///< --pool: all count columns summed
  std::string codes;      ///< --codes MAP, e.g. "0=0,1=1,2=lost,3-9=1,.=0"; empty: 0 and 1 only
  std::string history;    ///< --history: the history column of a table (name or number), or FIRST-LAST
  std::string count;      ///< --count: the count column of a table or of codes per period; "none": one animal per row
  std::string counts;     ///< --counts N: the first N columns after a history string are counts, the rest not read
  std::string id;         ///< --id: the animal's column of a table with one row per capture
  std::string occasion;   ///< --occasion: the occasion's column (a whole number or a date)
  std::string occasion_by;  ///< --occasion-by day, week, month or year; empty: day
  std::string date_order;   ///< --date-order mdy or dmy, for dates such as 7/8/2021
  std::string lost;       ///< --lost COLUMN=VALUE: captures at which the animal was not released
  std::string title;      ///< --title; empty: a title made from what was read
  std::string intervals;  ///< --intervals, e.g. "1,1,2.5"; empty: none (derived for one row per capture)
  std::string source;     ///< the file's name, for the title made and the summary; empty: none
  OptionNames names;      ///< how messages name the options above
};

/// What a column of a table (or a word of a line) is read as.
enum class ColumnRole : std::uint8_t {
  history,   ///< the history strings, or one of the columns of one code per period
  count,     ///< the animals of the row (negative: lost at their last capture)
  group,     ///< selects the rows of one level
  id,        ///< the animal of a row of one capture
  occasion,  ///< the occasion of a row of one capture
  lost,      ///< marks a capture at which the animal was not released
  not_read,  ///< covariates, names, comments, row names
};

/// The role's name as messages and the summary show it ("history", "not read").
std::string_view role_name(ColumnRole role);

/// One column and what the import read it as.
struct ColumnReading {
  std::size_t column = 0;  ///< 1-based
  std::string name;        ///< its header cell; empty when it has none
  ColumnRole role = ColumnRole::not_read;
  bool given = false;      ///< named by an option; otherwise inferred
  std::string why;         ///< how it was inferred or what it holds, in a few words
};

/// The reading of a whole import: the shape and every column's role.
struct ImportReading {
  std::string shape;                   ///< in words, as the summary shows it
  std::vector<ColumnReading> columns;  ///< every column, in order
  int periods = 0;
  std::vector<std::string> intervals;  ///< the lengths written (given, or derived from the occasions)
  bool intervals_derived = false;
};

/// What a needed choice is about.
enum class ChoiceKind : std::uint8_t {
  count_column,     ///< which count column, or all of them added up (pool)
  count_columns,    ///< how many of the columns after the history are counts (--counts)
  group_level,      ///< which level of the group column `subject`
  code_meanings,    ///< what each code means: not caught, caught or lost
  history_columns,  ///< which column(s) hold the histories
  capture_columns,  ///< which columns hold the animal and the occasion of a row of one capture
  date_order,       ///< month before day, or day before month
};

/// The kind's name as data carries it ("count_column", "date_order", ...).
std::string_view choice_kind_name(ChoiceKind kind);

/// One answer to a choice.
struct ChoiceCandidate {
  std::string value;       ///< what the option takes to pick it: "2", "3-4", "F", a code
  std::string label;       ///< in words: "column 2 (females)", "columns 3-4 (codes 0 and 1 only)"
  std::int64_t animals = -1;  ///< animals it holds, or times a code was found; -1 when not counted
  std::int64_t lost = 0;      ///< of those, lost
  std::string place;       ///< where it is first found ("line 24, column section (3)"); may be empty
  bool missing_mark = false;  ///< code_meanings: a mark of a missing value (NA, ., -, an empty cell)
};

/// A choice the import needs before it can go on, as data: each front end
/// words it (options, arguments, controls). A suggestion never gives a code
/// other than 0 and 1 a meaning: the candidates list each code and its count.
struct ImportChoice {
  ChoiceKind kind = ChoiceKind::count_column;
  std::string subject;   ///< the column the choice is about (group_level), else empty
  std::vector<ChoiceCandidate> candidates;
  /// count_column: the count columns of history strings, one of which is taken (--group) or all
  /// added up (an answer too); otherwise the one count column is named as such (--count).
  bool pool = false;
};

/// What an import produces.
struct ImportResult {
  int status = 0;          ///< 0 imported; 2 failed (see `failure`)
  std::string input_file;  ///< the complete obrantis input file (empty on failure)
  std::string summary;     ///< the summary `obrantis import` writes on standard error
  std::string failure;     ///< the diagnostic, without the "obrantis: " prefix; empty when imported
  std::vector<std::string> warnings;   ///< what the summary warns of, one text each
  ImportReading reading;               ///< what each column was read as (also after a failure, as far as known)
  std::optional<ImportChoice> choice;  ///< when the failure is a needed choice
};

/// Imports the file `bytes` in memory. Throws nothing; holds no global state.
ImportResult import_histories(std::string_view bytes, const ImportOptions& options) noexcept;

/// Imports a file read block by block, as the command line reads one: `read(buffer, size)` puts
/// up to `size` bytes into `buffer` and returns how many, 0 at the end of the file; a failure it
/// throws (RuntimeFailure, with its message) ends the import as a failure. Memory grows with the
/// distinct histories (or animals), not with the file. Throws nothing.
ImportResult import_blocks(const ImportOptions& options,
                           const std::function<std::size_t(char* buffer, std::size_t size)>& read) noexcept;

/// One column of a table held in memory (a data frame's column).
struct ImportColumn {
  std::string name;
  std::vector<std::string_view> cells;  ///< one per row; a missing value is "NA"
  bool numbers = false;  ///< the values were numbers (so a history's leading zeros are lost)
};

/// Imports a table given as its columns: no header row is looked for and no
/// text is split. Places are named "row N, column NAME" (options.names.row).
/// Throws nothing; holds no global state.
ImportResult import_columns(std::span<const ImportColumn> columns, const ImportOptions& options) noexcept;

/// The same import fed block by block (import/importer.h), so that memory
/// grows with the distinct histories (or animals), not with the file.
class Importer;

}  // namespace obrantis
