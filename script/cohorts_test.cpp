/*
 * Tests for the cohort tables. Each test builds a Conversion with conversion_with, sets nu heading
 * tallies and r cell tallies, then passes it through cohorts_of. The work text from write_cohorts
 * and the script text from copy_cohorts are checked in full or by line. The cases cover field
 * widths, splitting rows at 20 cells, the loss column, too few periods, and what copying does to
 * padding and blank lines.
 */
#include "script/cohorts.h"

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

/// The work file and the model script that the cohort tables of `conv` give.
struct Written {
  std::string work;
  std::string script;
};

// Writes first, then rereads the finished work string through a LineReader, so copy_cohorts sees
// exactly the lines write_cohorts produced.
Written cohorts_of(Conversion& conv) {
  std::ostringstream work;
  write_cohorts(conv, work);
  std::istringstream reread(work.str());
  LineReader reader(reread, "obrantis.tmp");
  std::ostringstream script;
  copy_cohorts(conv, reader, script);
  return {work.str(), script.str()};
}

TEST(Cohorts, ThreePeriodExample) {
  auto conv = conversion_with(3);
  conv->nu(1, 1, 0) = 10;
  conv->r(1, 1, 2) = 4;
  conv->r(1, 1, 3) = 1;
  conv->nu(2, 1, 0) = 8;
  conv->nu(2, 1, 1) = 2;
  conv->r(1, 2, 3) = 3;
  conv->nu(1, 0, 0) = 20;
  conv->r(0, 1, 2) = 6;
  conv->r(0, 1, 3) = 2;
  conv->nu(2, 0, 0) = 15;
  conv->r(0, 2, 3) = 5;

  // With nyrs 3 each state has cohorts 1 and 2: cohort 1 holds cells j=2,3 and cohort 2 holds j=3.
  // The marked block comes first, and only m(2) has a nonzero loss, so only m(2) takes the long
  // heading.
  const Written written = cohorts_of(*conv);
  EXPECT_EQ(written.work, text_of({
                              "COHORT=    10  /* m(  1)  */;",
                              "   4:;   1:;",
                              "COHORT=     8  /* m(  2) [ 2] */;",
                              "   3:;",
                              "COHORT=    20  /* u(  1)  */;",
                              "   6:;   2:;",
                              "COHORT=    15  /* u(  2)  */;",
                              "   5:;",
                              " ",
                          }));
  // The script keeps the tag spacing inside the comment but loses the count padding, and it has no
  // closing blank line.
  EXPECT_EQ(written.script, text_of({
                                "COHORT=10 /* m(  1)  */;",
                                "4:;1:;",
                                "COHORT=8 /* m(  2) [ 2] */;",
                                "3:;",
                                "COHORT=20 /* u(  1)  */;",
                                "6:;2:;",
                                "COHORT=15 /* u(  2)  */;",
                                "5:;",
                            }));
}

TEST(Cohorts, FewerThanTwoPeriodsWriteOnlyTheClosingLine) {
  // For each nyrs the cohort loop i <= nyrs-1 never runs, so the work file holds only the closing
  // line, and the script gets nothing from it.
  for (const int nyrs : {1, 0, -4}) {
    auto conv = conversion_with(nyrs);
    const Written written = cohorts_of(*conv);
    EXPECT_EQ(written.work, " \n") << nyrs;
    EXPECT_EQ(written.script, "") << nyrs;
  }
}

TEST(Cohorts, TwoPeriodsGiveOneCohortPerState) {
  auto conv = conversion_with(2);
  conv->nu(1, 1, 0) = 3;
  conv->r(1, 1, 2) = 1;
  conv->nu(1, 0, 0) = 7;
  conv->r(0, 1, 2) = 2;
  const Written written = cohorts_of(*conv);
  EXPECT_EQ(written.work, text_of({
                              "COHORT=     3  /* m(  1)  */;",
                              "   1:;",
                              "COHORT=     7  /* u(  1)  */;",
                              "   2:;",
                              " ",
                          }));
}

// With nyrs 21, cohort 1 starts rows at k=1 and at k=21. The second row has last=min(41,21)=21 and
// j from 22, so no cells, which gives the empty work[2].
TEST(Cohorts, TwentyCellsAreFollowedByAnEmptyRow) {
  auto conv = conversion_with(21);
  for (int j = 2; j <= 21; ++j) conv->r(1, 1, j) = j;
  const auto work = lines_of(cohorts_of(*conv).work);
  std::string full_row;
  for (int j = 2; j <= 21; ++j) full_row += (j < 10 ? "   " : "  ") + std::to_string(j) + ":;";
  ASSERT_GE(work.size(), 4U);
  EXPECT_EQ(work[0], "COHORT=     0  /* m(  1)  */;");
  EXPECT_EQ(work[1], full_row);
  EXPECT_EQ(work[2], "");
  EXPECT_EQ(work[3], "COHORT=     0  /* m(  2)  */;");
}

// With nyrs 22, cohort 1's row k=1 holds the zero cells 2..21 and row k=22 holds cell 22. Cohort 2
// runs k=2 (cells 3..22), then k=22 with no cells.
TEST(Cohorts, TwentyOneCellsTakeTwoRows) {
  auto conv = conversion_with(22);
  conv->r(1, 1, 22) = 9;
  const auto work = lines_of(cohorts_of(*conv).work);
  std::string zeros;
  for (int j = 0; j < 20; ++j) zeros += "   0:;";
  ASSERT_GE(work.size(), 6U);
  EXPECT_EQ(work[1], zeros);
  EXPECT_EQ(work[2], "   9:;");
  EXPECT_EQ(work[3], "COHORT=     0  /* m(  2)  */;");
  // The second cohort has exactly 20 cells: a full row and an empty one.
  EXPECT_EQ(work[4], zeros);
  EXPECT_EQ(work[5], "");
}

TEST(Cohorts, EmptyCohortKeepsHeadingAndZeroCells) {
  auto conv = conversion_with(6);
  const Written written = cohorts_of(*conv);
  const auto work = lines_of(written.work);
  const auto script = lines_of(written.script);
  // Each of the 5 cohorts per state gets a heading and one row (i+20 > 6), so 2 x 5 x 2 = 20 lines
  // plus the closing line. work[8] is the fifth marked heading, and its single cell j=6 is zero.
  ASSERT_EQ(work.size(), 21U);
  EXPECT_EQ(work[8], "COHORT=     0  /* m(  5)  */;");
  EXPECT_EQ(work[9], "   0:;");
  ASSERT_EQ(script.size(), 20U);
  EXPECT_EQ(script[8], "COHORT=0 /* m(  5)  */;");
  EXPECT_EQ(script[9], "0:;");
}

TEST(Cohorts, LossCountKeepsTwoColumns) {
  struct Case {
    int lost;
    const char* heading;
  };
  const Case cases[] = {
      {1, "COHORT=     5  /* u(  1) [ 1] */;"},
      {99, "COHORT=     5  /* u(  1) [99] */;"},
      {100, "COHORT=     5  /* u(  1) [**] */;"},
      {123456, "COHORT=     5  /* u(  1) [**] */;"},
  };
  for (const Case& c : cases) {
    auto conv = conversion_with(2);
    conv->nu(1, 0, 0) = 5;
    conv->nu(1, 0, 1) = c.lost;
    EXPECT_EQ(lines_of(cohorts_of(*conv).work).at(2), c.heading) << c.lost;
  }
}

// Counts wider than their field run straight into the next text with no leading blanks.
TEST(Cohorts, LargeCountsAreWrittenInFull) {
  auto conv = conversion_with(3);
  conv->nu(1, 1, 0) = 1234567;
  conv->r(1, 1, 2) = 12345;
  conv->r(1, 1, 3) = 999999;
  conv->nu(2, 1, 0) = 999999;
  conv->r(1, 2, 3) = 9999;
  const Written written = cohorts_of(*conv);
  const auto work = lines_of(written.work);
  const auto script = lines_of(written.script);
  ASSERT_GE(work.size(), 4U);
  EXPECT_EQ(work[0], "COHORT=1234567  /* m(  1)  */;");
  EXPECT_EQ(work[1], "12345:;999999:;");
  EXPECT_EQ(work[2], "COHORT=999999  /* m(  2)  */;");
  EXPECT_EQ(work[3], "9999:;");
  ASSERT_GE(script.size(), 4U);
  EXPECT_EQ(script[0], "COHORT=1234567 /* m(  1)  */;");
  EXPECT_EQ(script[1], "12345:;999999:;");
  EXPECT_EQ(script[2], "COHORT=999999 /* m(  2)  */;");
  EXPECT_EQ(script[3], "9999:;");
}

TEST(Cohorts, RowsWiderThan120ColumnsAreCopiedWhole) {
  auto conv = conversion_with(21);
  std::string row;
  for (int j = 2; j <= 21; ++j) {
    conv->r(0, 1, j) = 1000000 + j;
    row += std::to_string(1000000 + j) + ":;";
  }
  const Written written = cohorts_of(*conv);
  const auto work = lines_of(written.work);
  const auto script = lines_of(written.script);
  // 20 cells of 7 digits plus ":;" give 9 characters each, so 20 x 9 = 180.
  ASSERT_EQ(row.size(), 180U);
  // The marked block takes 41 work-file lines (its first cohort ends in an
  // empty row) and 40 script lines; the unmarked row follows its heading.
  ASSERT_GT(work.size(), 42U);
  EXPECT_EQ(work[42], row);
  ASSERT_GT(script.size(), 41U);
  // copy_cohorts does not split this row.
  EXPECT_EQ(script[41], row);
}

}  // namespace
}  // namespace obrantis
