/*
 * Checks the opening statements on fresh conversion records. The title and model statements are
 * PROC lines, which dblank changes only by trimming trailing blanks; the interval statement is
 * written straight to the stream. The helpers set the title from column 1 and the interval lengths
 * from xint(1) on. A record from conversion_with starts with xint(1) = -1, so there is no interval
 * statement unless a test gives a positive first length.
 */
#include "script/preamble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>

#include "script/script_test_support.h"

namespace obrantis {
namespace {

using testing::conversion_with;
using testing::text_of;

void set_title(Conversion& conv, std::string_view title) {
  conv.title = blanks<kTextWidth>();
  std::copy(title.begin(), title.end(), conv.title.begin());
}

void set_intervals(Conversion& conv, std::initializer_list<float> lengths) {
  int i = 1;
  for (const float length : lengths) conv.xint(i++) = length;
}

std::string preamble_of(Conversion& conv) {
  std::ostringstream script;
  write_preamble(conv, script);
  return script.str();
}

TEST(Preamble, TestSiteExample) {
  auto conv = conversion_with(5);
  conv->npar = 12;
  set_title(*conv, "TEST SITE");
  // Five periods take four lengths, written on one line in fields of nine columns with four
  // decimals.
  set_intervals(*conv, {1.0F, 1.0F, 0.5F, 2.0F});
  EXPECT_EQ(preamble_of(*conv), text_of({
                                    "PROC TITLE TEST SITE;",
                                    "PROC MODEL NPAR=012 NYRS=05 ADDCELL;",
                                    "INTERVALS=",
                                    "   1.0000   1.0000   0.5000   2.0000",
                                    ";",
                                }));
}

TEST(Preamble, IntervalStatementOnlyForPositiveFirstLength) {
  // conversion_with already sets -1. Negative values, both zeros and NaN all fail the test for a
  // positive first length.
  for (const float first : {-1.0F, 0.0F, -0.0F, NAN}) {
    auto conv = conversion_with(3);
    conv->npar = 6;
    set_title(*conv, "POND STUDY");
    set_intervals(*conv, {first, 2.0F});
    EXPECT_EQ(preamble_of(*conv), text_of({
                                      "PROC TITLE POND STUDY;",
                                      "PROC MODEL NPAR=006 NYRS=03 ADDCELL;",
                                  }))
        << first;
  }
}

TEST(Preamble, IntervalLengthsEightToALine) {
  const std::string eight =
      "   1.0000   2.0000   3.0000   4.0000   5.0000   6.0000   7.0000   8.0000";
  struct Case {
    int nyrs;
    std::string values;  // the lines between INTERVALS= and ;
  };
  const Case cases[] = {
      {9, eight + "\n"},
      {10, eight + "\n   9.0000\n"},
      {2, "   1.0000\n"},
      {1, "\n"},
  };
  for (const Case& c : cases) {
    auto conv = conversion_with(c.nyrs);
    for (int i = 1; i < c.nyrs; ++i) conv->xint(i) = static_cast<float>(i);
    // For nyrs 1 the loop sets nothing, and the statement is written only because of this positive
    // first length. With no lengths to write, an empty line stands between INTERVALS= and the
    // semicolon.
    conv->xint(1) = 1.0F;
    const std::string script = preamble_of(*conv);
    const std::string statement = "INTERVALS=\n" + c.values + ";\n";
    ASSERT_GE(script.size(), statement.size());
    EXPECT_EQ(script.substr(script.size() - statement.size()), statement) << c.nyrs;
  }
}

TEST(Preamble, IntervalValuesKeepTheirFieldWidth) {
  auto conv = conversion_with(4);
  set_intervals(*conv, {0.25F, 12345.0F, 1.00005F});
  const std::string script = preamble_of(*conv);
  // 12345 does not fit its field and comes out as eight asterisks after one blank, so the next
  // value keeps its columns.
  EXPECT_NE(script.find("INTERVALS=\n   0.2500 ********   1.0000\n;\n"), std::string::npos)
      << script;
}

TEST(Preamble, TitleStatementKeepsTheTitleBlanks) {
  struct Case {
    std::string title;
    std::string statement;
  };
  // An empty title still gives "PROC TITLE ;". Leading and inner blanks remain under the PROC
  // rule, and a 250-character title is kept whole.
  const Case cases[] = {
      {"", "PROC TITLE ;"},
      {"  A  B", "PROC TITLE   A  B;"},
      {std::string(250, 'T'), "PROC TITLE " + std::string(250, 'T') + ";"},
  };
  for (const Case& c : cases) {
    auto conv = conversion_with(3);
    set_title(*conv, c.title);
    EXPECT_EQ(testing::lines_of(preamble_of(*conv)).at(0), c.statement) << c.title;
  }
}

TEST(Preamble, ModelStatementZeroFillsItsNumbers) {
  struct Case {
    int npar;
    int nyrs;
    const char* statement;
  };
  // NPAR is zero-filled to three digits and NYRS to two; the values that don't fit, -3 and 1234,
  // are written as asterisks.
  const Case cases[] = {
      {12, 5, "PROC MODEL NPAR=012 NYRS=05 ADDCELL;"},
      {0, 1, "PROC MODEL NPAR=000 NYRS=01 ADDCELL;"},
      {177, 60, "PROC MODEL NPAR=177 NYRS=60 ADDCELL;"},
      {-3, 0, "PROC MODEL NPAR=*** NYRS=00 ADDCELL;"},
      {1234, 3, "PROC MODEL NPAR=*** NYRS=03 ADDCELL;"},
  };
  for (const Case& c : cases) {
    auto conv = conversion_with(c.nyrs);
    conv->npar = c.npar;
    EXPECT_EQ(testing::lines_of(preamble_of(*conv)).at(1), c.statement) << c.npar;
  }
}

}  // namespace
}  // namespace obrantis
