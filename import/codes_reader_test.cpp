// Codes per period: the history ends only where the words begin, numbers of
// any size and marks of a missing value are codes, and codes without a
// meaning are asked about.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import.h"

namespace obrantis {
namespace {

ImportOptions with(std::string codes, std::string count = "") {
  ImportOptions o;
  o.title = "t";
  o.shape = ImportShape::codes;
  o.codes = std::move(codes);
  o.count = std::move(count);
  return o;
}

struct Case {
  const char* name;
  std::string input;
  ImportOptions options;
  std::string records;  ///< what is written after the header; empty when the import stops
  std::string says;     ///< a piece of the message when it stops
  std::vector<std::string> asked = {};  ///< the candidates of a code_meanings choice, if one is asked
};

TEST(CodesReader, ALetterOrANumberAmongTheCodesNeverEndsTheHistory) {
  const std::vector<Case> cases = {
      {"a letter among the codes", "1 0 N 1 0\n0 1 N 0 1\n1 1 N 1 1\n", with(""), "",
       "line 1, column 5: \"N\" is neither a code nor a number, yet a code follows it (\"1\" at column 7)"},
      {"the letter in the map is a code", "1 0 N 1 0\n0 1 N 0 1\n1 1 N 1 1\n", with("N=0"),
       "FORMAT (5I1,1X,I4)\nPERIODS=5\n11011    1\n10010    1\n01001    1\n", ""},
      {"a number past 2147483647 is a code asked about", "1 0 1 1 0\n0 1 1 0 3000000000\n", with(""), "",
       "\"3000000000\" (1 time, first at line 2, column 9)", {"3000000000"}},
      {"a decimal among the codes", "1 0.5 1\n1 1 1\n", with(""), "", "line 1, column 3: \"0.5\" is neither a code nor a number"},
      {"a number after the words", "1 1 0 1 male 3\n", with(""), "", "line 1, column 9: \"male\" is neither a code"},
      {"the number after the words named as the count", "1 1 0 1 male 3\n0 1 1 0 female 2\n", with("", "6"),
       "FORMAT (4I1,1X,I4)\nPERIODS=4\n1101    3\n0110    2\n", ""},
      {"words end the lines", "1 1 0 1 male\n0;1;1;0 female adult\n", with(""),
       "FORMAT (4I1,1X,I4)\nPERIODS=4\n1101    1\n0110    1\n", ""},
      {"marks of a missing value are codes, asked about apart", "1 NA 0 1\n0 1 . 1\n", with(""), "",
       "missing or not sampled: \".\" (1 time, first at line 2, column 5), \"NA\" (1 time, first at line 1, column 3)",
       {".", "NA"}},
      {"marks of a missing value read by the map", "1 NA 0 1\n0 1 . 1\n", with("NA=0,.=0"),
       "FORMAT (4I1,1X,I4)\nPERIODS=4\n1001    1\n0101    1\n", ""},
  };
  for (const auto& c : cases) {
    const ImportResult result = import_histories(c.input, c.options);
    if (!c.records.empty()) {
      ASSERT_EQ(result.status, 0) << c.name << ": " << result.failure;
      EXPECT_EQ(result.input_file, "TITLE t\n" + c.records) << c.name;
      continue;
    }
    EXPECT_EQ(result.status, 2) << c.name;
    EXPECT_NE(result.failure.find(c.says), std::string::npos) << c.name << ": " << result.failure;
    if (c.asked.empty()) {
      EXPECT_FALSE(result.choice.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(result.choice.has_value()) << c.name;
    EXPECT_EQ(result.choice->kind, ChoiceKind::code_meanings);
    std::vector<std::string> values;
    for (const auto& candidate : result.choice->candidates) {
      values.push_back(candidate.value);
      EXPECT_EQ(candidate.missing_mark, candidate.value == "." || candidate.value == "NA") << candidate.value;
    }
    EXPECT_EQ(values, c.asked) << c.name;
  }
}

}  // namespace
}  // namespace obrantis
