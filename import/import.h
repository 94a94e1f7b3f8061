#pragma once
// The importer: capture histories in the shapes users keep them (history
// strings with count columns, delimited tables, codes per period) turned
// into a complete obrantis input file. It never guesses: where a file needs
// a choice (which count column, how to read a code), the failure lists the
// options. Needs the standard library only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

/// The choices of `obrantis import`; an empty text means the option was not given.
struct ImportOptions {
  ImportShape shape = ImportShape::automatic;  ///< --shape
  std::string group;      ///< --group: a count column (number or name), or COLUMN=LEVEL of a table
  bool pool = false;      ///< --pool: all count columns summed
  std::string codes;      ///< --codes MAP, e.g. "0=0,1=1,2=lost,3-9=1,.=0"; empty: 0 and 1 only
  std::string history;    ///< --history: the history column of a table (name or number)
  std::string count;      ///< --count: the count column of a table, or of codes per period
  std::string title;      ///< --title; empty: a title made from what was read
  std::string intervals;  ///< --intervals, e.g. "1,1,2.5"; empty: none
  std::string source;     ///< the file's name, for the title made and the summary; empty: none
};

/// What an import produces.
struct ImportResult {
  int status = 0;          ///< 0 imported; 2 failed (see `failure`)
  std::string input_file;  ///< the complete obrantis input file (empty on failure)
  std::string summary;     ///< the summary `obrantis import` writes on standard error
  std::string failure;     ///< the diagnostic, without the "obrantis: " prefix; empty when imported
};

/// Imports the file `bytes` in memory. Throws nothing; holds no global state.
ImportResult import_histories(std::string_view bytes, const ImportOptions& options) noexcept;

/// The same import fed block by block (import/importer.h), so that memory
/// grows with the distinct histories, not with the file.
class Importer;

}  // namespace obrantis
