/*
 * Checks the constraint script of the twelve models for a given number of periods. Each run first
 * writes the labels section, because the statements name parameters through the label table, and
 * then keeps only the catalogue lines. Exact listings cover four and two periods; counting tests
 * cover larger and degenerate period counts.
 */
#include "script/model_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "script/labels.h"
#include "script/script_test_support.h"

namespace obrantis {
namespace {

using testing::conversion_with;
using testing::lines_of;

/// The catalogue lines for `nyrs` periods, after the labels section has
/// filled the label table.
std::vector<std::string> catalogue_for(int nyrs) {
  auto conv = conversion_with(nyrs);
  std::ostringstream labels;
  write_labels(*conv, labels);
  std::ostringstream script;
  write_model_catalogue(*conv, script);
  return lines_of(script.str());
}

// Both helpers clamp n to the lines there are, so a short output fails the comparison instead of
// reading past the vector.
std::vector<std::string> first_lines(const std::vector<std::string>& lines, std::size_t n) {
  return {lines.begin(), lines.begin() + static_cast<long>(std::min(n, lines.size()))};
}

std::vector<std::string> last_lines(const std::vector<std::string>& lines, std::size_t n) {
  return {lines.end() - static_cast<long>(std::min(n, lines.size())), lines.end()};
}

const std::string kSeparator = "  ";
const std::string kConstraints = " CONSTRAINTS;";
const std::string kClosing = " PROC TEST; PROC STOP;";

std::string heading(const std::string& name) {
  return " PROC ESTIMATE NOVAR MAXFN=32000 NAME=" + name + ";";
}

bool is_statement(const std::string& line) { return line.rfind("S(", 0) == 0; }

// Four periods give three parameters per block: PHI 1-3, CP 4-6, gam 7-9. The comment keeps its
// inner blanks and the blank before it, while the rest of the statement loses its blanks.
TEST(ModelCatalogue, FourPeriodsFirstBlock) {
  const std::vector<std::string> expected = {
      heading("S(g)P(g)"),
      kConstraints,
      "S(2)=S(1) /* PHI(  2)    =PHI(  1)    */;",
      "S(3)=S(1) /* PHI(  3)    =PHI(  1)    */;",
      kSeparator,
      "S(5)=S(4) /* CP(  3)     =CP(  2)     */;",
      "S(6)=S(4) /* CP(  4)     =CP(  2)     */;",
      kSeparator,
      "S(7)=1.0 /* gam(  1)     */;",
      "S(8)=1.0 /* gam(  2)     */;",
      "S(9)=1.0 /* gam(  3)     */;",
      kSeparator,
      heading("S(g)P(g)G(g)"),
  };
  EXPECT_EQ(first_lines(catalogue_for(4), expected.size()), expected);
}

TEST(ModelCatalogue, FourPeriodsLastBlocks) {
  // Model 11 sets only the last CP parameter, S(6), to 1.0 and makes gam 8 and 9 equal to 7. Model
  // 12 sets S(6) and the first gam, S(7), to 1.0. Neither model writes separators.
  const std::vector<std::string> expected = {
      heading("S(tg)P(tg)G(g)"),
      kConstraints,
      "S(6)=1.0 /* CP(  4)      */;",
      "S(8)=S(7) /* gam(  2)    =gam(  1)    */;",
      "S(9)=S(7) /* gam(  3)    =gam(  1)    */;",
      heading("S(tg)P(gt)G(gt)"),
      kConstraints,
      "S(6)=1.0 /* CP(  4)      */;",
      "S(7)=1.0 /* gam(  1)     */;",
      kClosing,
  };
  EXPECT_EQ(last_lines(catalogue_for(4), expected.size()), expected);
}

TEST(ModelCatalogue, LineCountsFollowThePeriodCount) {
  for (const int nyrs : {2, 3, 4, 11, 60}) {
    const auto lines = catalogue_for(nyrs);
    // With p = nyrs-1 per block, the 16 constant rules write p-1 statements each, the 4 all_fixed
    // rules write p each, and the 4 single-parameter rules write one each: 20p-12 = 20*nyrs-32.
    // Adding 12 headings, 12 CONSTRAINTS; lines, 17 separators and the closing line gives
    // 20*nyrs+10; at nyrs 4, that is 48 statements in 90 lines.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(20 * nyrs + 10)) << nyrs;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), is_statement), 20 * nyrs - 32) << nyrs;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kSeparator), 17) << nyrs;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kConstraints), 12) << nyrs;
    EXPECT_EQ(lines.back(), kClosing) << nyrs;
  }
}

// Each block holds one parameter, so constant rules write nothing, all_fixed sets S(3) alone and
// last_fixed on CP sets S(2).
TEST(ModelCatalogue, TwoPeriodsWhole) {
  const std::string fix_cp = "S(2)=1.0 /* CP(  2)      */;";
  const std::string fix_gam = "S(3)=1.0 /* gam(  1)     */;";
  const std::vector<std::string> expected = {
      heading("S(g)P(g)"), kConstraints, kSeparator, kSeparator, fix_gam, kSeparator,
      heading("S(g)P(g)G(g)"), kConstraints, kSeparator, kSeparator, kSeparator,
      heading("S(gt)P(g)"), kConstraints, kSeparator, fix_gam, kSeparator,
      heading("S(g)P(tg)"), kConstraints, kSeparator, fix_gam,
      heading("S(tg)P(g)G(g)"), kConstraints, kSeparator, kSeparator,
      heading("S(tg)P(gt)"), kConstraints, fix_cp, fix_gam,
      heading("S(g)P(tg)G(g)"), kConstraints, kSeparator, kSeparator,
      heading("S(g)P(g)G(tg)"), kConstraints, kSeparator, kSeparator,
      heading("S(g)P(tg)G(tg)"), kConstraints, kSeparator,
      heading("S(tg)P(g)G(tg)"), kConstraints, kSeparator,
      heading("S(tg)P(tg)G(g)"), kConstraints, fix_cp,
      heading("S(tg)P(gt)G(gt)"), kConstraints, fix_cp, fix_gam,
      kClosing,
  };
  EXPECT_EQ(catalogue_for(2), expected);
}

TEST(ModelCatalogue, BelowTwoPeriodsOnlyTheFrameIsWritten) {
  // Every block is empty, so no rule, fixing ones included, names a parameter.
  for (const int nyrs : {1, 0, -2}) {
    const auto lines = catalogue_for(nyrs);
    EXPECT_EQ(lines.size(), 42U) << nyrs;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), is_statement), 0) << nyrs;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kSeparator), 17) << nyrs;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), heading("S(g)P(g)")) << nyrs;
    EXPECT_EQ(last_lines(lines, 3),
              (std::vector<std::string>{heading("S(tg)P(gt)G(gt)"), kConstraints, kClosing}))
        << nyrs;
  }
}

TEST(ModelCatalogue, MultiDigitParameterNumbersLoseTheirBlanks) {
  const auto eleven = catalogue_for(11);
  // Model 1: heading, constraints line, S(2)..S(10) = S(1), separator.
  ASSERT_GT(eleven.size(), 11U);
  // Two-digit numbers lose the blanks of their fields outside the comment but keep them in the
  // labels inside it.
  EXPECT_EQ(eleven[10], "S(10)=S(1) /* PHI( 10)    =PHI(  1)    */;");
  EXPECT_EQ(eleven[11], kSeparator);

  const std::vector<std::string> sixty_end = {
      "S(118)=1.0 /* CP( 60)      */;",
      "S(119)=1.0 /* gam(  1)     */;",
      kClosing,
  };
  // At sixty periods the CP block is 60-118, so model 12 sets S(118), which is CP index 60, and
  // S(119), which is gam 1.
  EXPECT_EQ(last_lines(catalogue_for(60), 3), sixty_end);
}

}  // namespace
}  // namespace obrantis
