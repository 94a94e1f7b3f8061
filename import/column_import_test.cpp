// Tables held in memory as columns (R's data frames): what R knows of a
// column is kept, no row is ever a header, and the reads that once gave
// wrong tables give the right ones or stop saying why.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import.h"

namespace obrantis {
namespace {

// The third argument is whether the column holds numbers, as opposed to text.
ImportColumn column(std::string name, std::vector<std::string_view> cells, bool numbers = false) {
  return {std::move(name), std::move(cells), numbers};
}

// The records are whatever follows the line that holds "PERIODS=".
std::string records_of(const std::string& input) { return input.substr(input.find('\n', input.find("PERIODS=")) + 1); }

TEST(ImportColumns, ReadsDataFramesByTheirColumns) {
  ImportOptions r;
  r.names.row = "row";
  r.names.history = "history";
  struct Case {
    const char* name;
    std::vector<ImportColumn> columns;
    ImportOptions options;
    std::string records;
  };
  ImportOptions females = r;
  females.group = "sex=F";
  ImportOptions named = r;
  named.history = "ch";
  // Equal histories merge into one record, so "0110" twice gives count 2. The "freq" column gives
  // the counts, -2 included. With females, only rows whose sex is F are kept. A first row that
  // looks like a header is read as data, so the import stops.
  const std::vector<Case> cases = {
      {"an integer id beside the histories", {column("id", {"1", "2", "3"}, true), column("ch", {"0110", "0101", "1100"})},
       r, "1100    1\n0110    1\n0101    1\n"},
      {"a history column alone", {column("ch", {"0110", "0101", "0110"})}, r, "0110    2\n0101    1\n"},
      {"a group chosen by its value", {column("ch", {"0110", "0101", "1100"}), column("sex", {"F", "M", "F"})}, females,
       "1100    1\n0110    1\n"},
      {"a count column named freq", {column("ch", {"0110", "0101"}), column("freq", {"3", "-2"}, true)}, named,
       "0110    3\n0101   -2\n"},
      {"a first row that looks like a header", {column("V1", {"ch", "0110"}), column("V2", {"freq", "1"})}, named, ""},
  };
  for (const auto& c : cases) {
    const ImportResult result = import_columns(c.columns, c.options);
    if (c.records.empty()) {
      EXPECT_EQ(result.status, 2) << c.name;
      continue;
    }
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.failure;
    EXPECT_EQ(records_of(result.input_file), c.records) << c.name;
    EXPECT_NE(result.summary.find("rows read"), std::string::npos) << result.summary;
  }
}

TEST(ImportColumns, NumbersAsHistoriesAndByteOrderMarks) {
  ImportOptions r;
  r.names.row = "row";
  const std::vector<ImportColumn> numbers = {column("ch", {"110", "1100", "101"}, true)};
  ImportOptions named = r;
  named.history = "ch";
  // A history column of numbers fails, and its example is the first cell of two or more digits not
  // starting with 0, here "110" shown as "0110".
  ImportResult result = import_columns(numbers, named);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.failure.find("lost the zeros in front of the histories (110 may have been 0110)"), std::string::npos)
      << result.failure;

  const std::vector<ImportColumn> marked = {column("\xEF\xBB\xBF" "ch", {"0110", "0101"}),
                                            column("sex", {"F", "M"})};
  // The byte-order mark in the first column's name is removed with one warning, and the column is
  // then read as "ch".
  result = import_columns(marked, r);
  ASSERT_EQ(result.status, 0) << result.failure;
  ASSERT_EQ(result.warnings.size(), 1U);
  EXPECT_NE(result.warnings[0].find("byte-order mark"), std::string::npos);
  EXPECT_EQ(result.reading.columns[0].name, "ch");

  const std::vector<ImportColumn> two = {column("a", {"0110", "0101"}), column("b", {"11", "10"})};
  // Two columns that could both hold the histories give a history_columns choice, each candidate
  // placed by row and by column name and number.
  result = import_columns(two, r);
  EXPECT_EQ(result.status, 2);
  ASSERT_TRUE(result.choice);
  EXPECT_EQ(result.choice->kind, ChoiceKind::history_columns);
  ASSERT_EQ(result.choice->candidates.size(), 2U);
  EXPECT_EQ(result.choice->candidates[0].value, "a");
  EXPECT_EQ(result.choice->candidates[0].place, "row 1, column a (1)");
}

}  // namespace
}  // namespace obrantis
