/*
 * Runs write_labels on fresh conversion records and checks both of its products: the compacted
 * statements written to the script and the fixed-width entries left in the label table. Period
 * counts of 1, 2, 3, 15 and 60 show how the statement number k runs on across the PHI, CP and gam
 * blocks of nyrs-1 entries each.
 */
#include "script/labels.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "script/script_test_support.h"

namespace obrantis {
namespace {

using testing::conversion_with;
using testing::lines_of;
using testing::text_of;

std::string labels_of(Conversion& conv) {
  std::ostringstream script;
  write_labels(conv, script);
  return script.str();
}

std::string_view label(const Conversion& conv, int k) { return view(conv.label(k)); }

TEST(Labels, SectionForFewPeriods) {
  struct Case {
    int nyrs;
    std::vector<std::string> lines;
  };
  // Lines from write_list start with an extra blank, so LABELS; becomes " LABELS;" and each
  // separator is two blanks. With nyrs 1 every block is empty and only the separators appear.
  const Case cases[] = {
      {1, {" LABELS;", "  ", "  ", "  "}},
      {2, {" LABELS;", "S(1)=PHI(1);", "  ", "S(2)=CP(2);", "  ", "S(3)=gam(1);", "  "}},
      {3,
       {" LABELS;", "S(1)=PHI(1);", "S(2)=PHI(2);", "  ", "S(3)=CP(2);", "S(4)=CP(3);", "  ",
        "S(5)=gam(1);", "S(6)=gam(2);", "  "}},
  };
  for (const Case& c : cases) {
    auto conv = conversion_with(c.nyrs);
    EXPECT_EQ(labels_of(*conv), text_of(c.lines)) << c.nyrs;
  }
}

TEST(Labels, TableForThreePeriods) {
  auto conv = conversion_with(3);
  labels_of(*conv);
  const char* expected[] = {"PHI(  1)    ", "PHI(  2)    ", "CP(  2)     ",
                            "CP(  3)     ", "gam(  1)    ", "gam(  2)    "};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(label(*conv, k), expected[k - 1]) << k;
}

TEST(Labels, TwoDigitIndicesKeepTheLayout) {
  auto conv = conversion_with(15);
  const auto lines = lines_of(labels_of(*conv));
  EXPECT_EQ(label(*conv, 12), "PHI( 12)    ");
  // With 14 entries per block, k 26 is position 12 of the CP block, and a CP index is one higher
  // than its position: 13.
  EXPECT_EQ(label(*conv, 26), "CP( 13)     ");
  EXPECT_EQ(label(*conv, 42), "gam( 14)    ");
  EXPECT_EQ(lines.at(12), "S(12)=PHI(12);");
  EXPECT_EQ(lines.at(27), "S(26)=CP(13);");
}

TEST(Labels, SixtyPeriods) {
  auto conv = conversion_with(60);
  const auto lines = lines_of(labels_of(*conv));
  // LABELS;, 177 statements, three separators.
  ASSERT_EQ(lines.size(), 181U);
  EXPECT_EQ(lines[59], "S(59)=PHI(59);");
  EXPECT_EQ(lines[60], "  ");
  EXPECT_EQ(lines[61], "S(60)=CP(2);");
  EXPECT_EQ(lines[179], "S(177)=gam(59);");
  EXPECT_EQ(lines[180], "  ");
  EXPECT_EQ(label(*conv, 1), "PHI(  1)    ");
  EXPECT_EQ(label(*conv, 118), "CP( 60)     ");
  EXPECT_EQ(label(*conv, 119), "gam(  1)    ");
  EXPECT_EQ(label(*conv, 177), "gam( 59)    ");
  // dblank leaves no blank in a statement; only the written-list lines keep their leading blank.
  for (const auto& line : lines) {
    if (line != "  ") {
      EXPECT_EQ(line.find(' ', 1), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace obrantis
