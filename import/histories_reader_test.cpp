// History strings with count columns, read whole: where the counts end and
// the covariates begin, and the choices asked when more than one reading fits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import.h"

namespace obrantis {
namespace {

// Builds options from name and value pairs. "pool" sets --pool whatever its value, unknown names
// are ignored and the title is fixed.
ImportOptions with(std::initializer_list<std::pair<std::string_view, std::string>> given) {
  ImportOptions o;
  o.title = "t";
  for (const auto& [name, value] : given) {
    if (name == "group") o.group = value;
    if (name == "pool") o.pool = true;
    if (name == "codes") o.codes = value;
    if (name == "counts") o.counts = value;
  }
  return o;
}

// The records are the input file's lines after the one that holds "PERIODS="; the result is empty
// when there is none.
std::string records(const ImportResult& result) {
  const auto periods = result.input_file.find("PERIODS=");
  if (periods == std::string::npos) return "";
  return result.input_file.substr(result.input_file.find('\n', periods) + 1);
}

struct Imported {
  const char* name;
  std::string input;
  ImportOptions options;
  std::string records;
  std::string shape;  ///< the summary's shape line, up to the encoding
};

// In the second case, the "2.5" of the last line cuts the counts to one column in every line, so
// the two "1101" lines merge into 1 + 3 = 4. In the lost-code case, 1 animal lost by its code and
// 2 lost by the count give "-3".
TEST(HistoriesReader, CountsEndAtTheFirstColumnThatIsNotWholeInEveryLine) {
  const std::vector<Imported> cases = {
      {"covariates of an .inp file: decimals, NA, negatives", "1101 1 0.53 NA -1.2 ;\n0110 2 1.5 3 -2 ;\n1100 -1 2 NA 1;\n",
       with({}), "1101    1\n1100   -1\n0110    2\n",
       "history strings with 1 count column and 3 columns not read (covariates)"},
      {"a decimal in the last line only ends the counts in every line", "1101 1 2\n0110 2 2\n1101 3 2.5\n", with({}),
       "1101    4\n0110    2\n", "history strings with 1 count column and 1 column not read (covariates)"},
      {"a word in the only column: no count column, each line one animal", "1101 1\n1101 x\n0110 7\n", with({}),
       "1101    2\n0110    1\n", "history strings with no count column and 1 column not read (covariates)"},
      {"a count too large past the counts is a covariate", "1101 1 2.5 3000000000\n", with({}), "1101    1\n",
       "history strings with 1 count column and 2 columns not read (covariates)"},
      // A whole negative covariate cannot be told from lost animals: the number of counts is given.
      {"--counts 1 leaves a whole negative covariate unread", "1101 1 -3\n0110 2 4\n", with({{"counts", "1"}}),
       "1101    1\n0110    2\n", "history strings with 1 count column and 1 column not read (covariates)"},
      {"--counts 0: each line one animal", "1101 5 x\n1101 7 y z\n", with({{"counts", "0"}}), "1101    2\n",
       "history strings with no count column and 2 columns not read (covariates)"},
      {"--counts 2 with --group 2", "1101 1 2 0.5\n0110 3 4 NA\n", with({{"counts", "2"}, {"group", "2"}}),
       "1101    2\n0110    4\n", "history strings with 2 count columns and 1 column not read (covariates)"},
      {"five whole columns pooled: the summary says some may be covariates", "1101 1 2 3 4 5\n",
       with({{"pool", ""}}), "1101   15\n",
       "history strings with 5 count columns (whole numbers in every line: the last ones may be covariates)"},
      {"a lost code and a negative count", "1201 1 0.1\n1101 -2 0.2\n", with({{"codes", "2=lost"}}),
       "1101   -3\n", "history strings with 1 count column and 1 column not read (covariates)"},
  };
  // Each case must succeed and give the expected records. The summary must hold the shape line,
  // followed by the encoding.
  for (const auto& c : cases) {
    const ImportResult result = import_histories(c.input, c.options);
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.failure;
    EXPECT_EQ(records(result), c.records) << c.name;
    EXPECT_NE(result.summary.find("  shape:      " + c.shape + ", UTF-8\n"), std::string::npos) << c.name << "\n"
                                                                                                 << result.summary;
  }
}

struct Asked {
  const char* name;
  std::string input;
  ImportOptions options;
  ChoiceKind kind;
  std::vector<std::string> values;  ///< the candidates' values
  std::string says;                 ///< a piece of the message
};

// Each case has more than one reading, so the import stops and hands the choice back as data
// instead of guessing.
TEST(HistoriesReader, SeveralReadingsStopWithTheChoiceAsData) {
  const std::vector<Asked> cases = {
      {"two count columns", "1101 1 0\n0110 0 2\n1100 0 -2\n", with({}), ChoiceKind::count_column, {"1", "2"},
       "the file has 2 count columns: 1 (1 animal), 2 (4 animals, 2 lost)"},
      {"a whole negative covariate stays a count", "1101 1 -3\n", with({}), ChoiceKind::count_column, {"1", "2"},
       "2 (3 animals, 3 lost)"},
      {"--counts 2 of three columns", "1101 1 2 x\n", with({{"counts", "2"}}), ChoiceKind::count_column, {"1", "2"},
       "the file has 2 count columns"},
      {"more whole columns than a few", "1101 1 2 3 4 5 0.5\n0110 1 1 1 1 1 NA\n", with({}), ChoiceKind::count_columns,
       {"1", "2", "3", "4", "5"}, "the 5 columns after the history hold whole numbers in every line"},
      {"codes without a meaning, a missing mark apart", "1121 1\n1.31 1\n1-11 2\n", with({}), ChoiceKind::code_meanings,
       {"-", ".", "2", "3"}, "\"2\" (1 time, first at line 1, column 3)"},
      {"a code the map leaves out", "1121 1\n1x31 1\n", with({{"codes", "2-3=1"}}), ChoiceKind::code_meanings, {"x"},
       "the map of codes gives no meaning"},
  };
  // Every case ends with status 2, no input file and a choice of the expected kind and candidate
  // values, and the message names no option written with "--".
  for (const auto& c : cases) {
    const ImportResult result = import_histories(c.input, c.options);
    EXPECT_EQ(result.status, 2) << c.name;
    EXPECT_EQ(result.input_file, "") << c.name;
    ASSERT_TRUE(result.choice.has_value()) << c.name << ": " << result.failure;
    EXPECT_EQ(result.choice->kind, c.kind) << c.name;
    std::vector<std::string> values;
    for (const auto& candidate : result.choice->candidates) values.push_back(candidate.value);
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_NE(result.failure.find(c.says), std::string::npos) << c.name << ": " << result.failure;
    EXPECT_EQ(result.failure.find("--"), std::string::npos) << result.failure;  // names no option
  }
  // Column 2 holds 0, 2 and −2: 2 released and 2 lost, so its candidate shows 4 animals, 2 lost,
  // and pooling is offered.
  const ImportResult two = import_histories("1101 1 0\n0110 0 2\n1100 0 -2\n", with({}));
  ASSERT_TRUE(two.choice.has_value());
  EXPECT_TRUE(two.choice->pool);
  EXPECT_EQ(two.choice->candidates[1].animals, 4);
  EXPECT_EQ(two.choice->candidates[1].lost, 2);
  // "-" and "." are flagged as missing marks while "2" is not; the candidates come in the order
  // "-", ".", "2", "3".
  const ImportResult marks = import_histories("1121 1\n1.31 1\n1-11 2\n", with({}));
  ASSERT_TRUE(marks.choice.has_value());
  EXPECT_TRUE(marks.choice->candidates[0].missing_mark);
  EXPECT_TRUE(marks.choice->candidates[1].missing_mark);
  EXPECT_FALSE(marks.choice->candidates[2].missing_mark);
  EXPECT_NE(marks.failure.find("; missing or not sampled: \"-\" (1 time, first at line 3, column 2)"), std::string::npos)
      << marks.failure;
}

// The option names are set to bare words, so the messages show "counts x" and "group 3" as the
// front end names them.
TEST(HistoriesReader, WrongCountsAndGroupsNameTheOptionAsTheFrontEndCallsIt) {
  ImportOptions o = with({});
  o.names.counts = "counts";
  o.names.group = "group";
  struct Case {
    std::string input;
    std::string counts;
    std::string group;
    const char* says;
  };
  for (const auto& c : std::vector<Case>{
           {"1101 1\n", "x", "", "counts x: write how many columns after the history are counts"},
           {"1101 1 2\n1101 1\n", "2", "", "line 2, column 7: this line has 1 columns after the history, the first history's (line 1) 2"},
           {"1101 1 2\n", "3", "", "line 1, column 9: this line has 2 columns after the history, fewer than the 3 counts of counts 3"},
           {"1101 1 0.5\n", "2", "", "line 1, column 8: a count (a whole number of animals"},
           {"1101 3000000000 2.5\n", "", "", "line 1, column 6: a count (a whole number of animals"},
           {"1101 1 2\n", "", "3", "group 3: no such count column; the count columns are 1, 2"},
           {"1101\n", "", "1", "group 1: the file has no count column; each line is one animal"},
       }) {
    // The same options serve every case, so counts and group are overwritten each time, an empty
    // value included.
    o.counts = c.counts;
    o.group = c.group;
    const ImportResult result = import_histories(c.input, o);
    // Each case fails with a message and no choice, since a wrong option cannot be settled by
    // choosing.
    EXPECT_EQ(result.status, 2) << c.says;
    EXPECT_FALSE(result.choice.has_value()) << c.says;
    EXPECT_NE(result.failure.find(c.says), std::string::npos) << result.failure;
  }
}

}  // namespace
}  // namespace obrantis
