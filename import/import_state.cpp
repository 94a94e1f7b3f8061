/*
 * Builds the state that every shape reader shares for one import, and turns faults in history
 * lengths into failures that name the line and column. The constructor parses the codes map only
 * when one is given, and otherwise uses a default CodeMap. It passes the count columns a --group
 * value only when that value names a count column. set_periods fixes the number of periods from
 * the first history, and fail_length then compares any later history of another length against
 * that first line.
 */
#include "import/import_state.h"

#include "core/conversion.h"
#include "core/failure.h"

namespace obrantis::import {
namespace {

// Example: --group 2 comes back as "2", while --group sex=F comes back empty, so the count columns
// see no chosen column and no conflict with their own names.
std::string count_group(const ImportOptions& options) {
  // COLUMN=LEVEL names a group column of a table, not a count column.
  return options.group.find('=') == std::string::npos ? options.group : "";
}

}  // namespace

void fail_at(long line, std::size_t column, const std::string& message) {
  fail("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message);
}

ImportState::ImportState(const ImportOptions& options)
    : options(options),
      codes(options.codes.empty() ? CodeMap() : CodeMap::parse(options.codes, options.names.codes)),
      counts(count_group(options), options.pool, options.names) {}

// The limit is checked before zero, so a history of 61 codes reports its own length. On success
// the line is kept so that fail_length can cite the history that fixed the periods.
void ImportState::set_periods(std::size_t length, long line, std::size_t column) {
  if (length > static_cast<std::size_t>(kMaxPeriods)) {
    fail_at(line, column, "a history of " + std::to_string(length) + " codes; the converter takes at most " +
                              std::to_string(kMaxPeriods) + " periods");
  }
  if (length == 0) fail_at(line, column, "a capture history was expected here");
  periods = static_cast<int>(length);
  first_history_line = line;
  histories.set_periods(periods);
}

void ImportState::fail_length(std::size_t length, long line, std::size_t column) const {
  fail_at(line, column, "a history of " + std::to_string(length) + " codes, but the history on line " +
                            std::to_string(first_history_line) + " has " + std::to_string(periods) +
                            " (every history needs one code per period)");
}

}  // namespace obrantis::import
