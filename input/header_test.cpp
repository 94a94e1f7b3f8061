/*
 * Drives the header stage over small texts and checks the Conversion record it fills, the lines it
 * echoes and the line it leaves for the capture stage. HeaderRun runs read_header once in its
 * constructor, so each test only reads results. failure_of wraps that same run to turn a
 * RuntimeFailure into its message. The parameterized suites cover where the header ends, what the
 * PERIODS rule does to NYRS and NPAR, how INTERVALS fills lengths, and the wording of each
 * diagnostic. Other tests seed a Conversion by hand to show which periods the PERIODS rule clears
 * and which it keeps.
 */
#include "input/header.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"

namespace obrantis {
namespace {

/// One header stage over `input`, with a fresh conversion record.
struct HeaderRun {
  // The stage runs inside the constructor, so a RuntimeFailure leaves construction unfinished;
  // failure_of depends on that. `conv` has its default member initializer and `in` holds the text
  // before the body runs.
  explicit HeaderRun(const std::string& input) : in(input) {
    // This name is the one the encoding diagnostics quote, as in "standard input is UTF-16 text".
    reader = std::make_unique<LineReader>(in, "standard input");
    record_in_hand = read_header(*conv, *reader, out);
  }

  // The fixed-width fields come back at full width, so the expectations build their values with
  // padded() to kTextWidth or kLineWidth.
  std::string line() const { return std::string(view(conv->line)); }
  std::string title() const { return std::string(view(conv->title)); }
  std::string layout() const { return std::string(view(conv->layout)); }
  // Each echoed line starts with "INPUT:", so splitting on newlines gives one entry per input line
  // the stage read.
  std::vector<std::string> echoes() const {
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    return lines;
  }

  std::unique_ptr<Conversion> conv = std::make_unique<Conversion>();
  std::istringstream in;
  std::ostringstream out;
  // The reader is kept after the run so its own line count can be compared with conv->line_number.
  std::unique_ptr<LineReader> reader;
  bool record_in_hand = false;
};

// resize both truncates and pads, so the result is exactly `width` columns, filled out with
// blanks.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

/// The diagnostic of the runtime failure that `input` causes, or "" if none.
std::string failure_of(const std::string& input) {
  // The run is built inside the try, so only a throw from read_header reaches the handler; a run
  // that completes gives "".
  try {
    HeaderRun run(input);
  } catch (const RuntimeFailure& failure) {
    return failure.what();
  }
  return "";
}

TEST(HeaderStage, SpringSurveySetsEveryHeaderValue) {
  HeaderRun run(
      "TITLE Spring survey\n"
      "FORMAT (5I1,I4)\n"
      "PRED=10\n"
      "PERIODS=5\n"
      "INTERVALS=1.0,1.0,2.0,1.0\n"
      "10110   4M\n"
      "01100   2\n");
  // The header ends at "10110   4M" because that line begins with a digit.
  EXPECT_TRUE(run.record_in_hand);
  EXPECT_EQ(run.title(), padded("SPRING SURVEY", kTextWidth));
  EXPECT_EQ(run.layout(), padded("(5I1,I4)", kTextWidth));
  // PRED=10 names the marked-flag column as given.
  EXPECT_EQ(run.conv->marked_column, 10);
  EXPECT_EQ(run.conv->nyrs, 5);
  // NPAR is 12, which is 3 × 5 − 3 for the single PERIODS=5 line; the PeriodsRule cases below
  // follow the same pattern.
  EXPECT_EQ(run.conv->npar, 12);
  EXPECT_TRUE(run.conv->periods_seen);
  // xint(1) is 1.0 here only because INTERVALS follows PERIODS: the rule on its own leaves −1 in
  // period 1.
  EXPECT_EQ(run.conv->xint(1), 1.0F);
  EXPECT_EQ(run.conv->xint(2), 1.0F);
  EXPECT_EQ(run.conv->xint(3), 2.0F);
  EXPECT_EQ(run.conv->xint(4), 1.0F);
  // xint(5) lies past the four INTERVALS values, so it keeps the 1.0 that the PERIODS rule set for
  // periods 2 to NYRS.
  EXPECT_EQ(run.conv->xint(5), 1.0F);
  // The lower-case m in the record comes back as M: the first capture record is upper-cased like
  // the header lines.
  EXPECT_EQ(run.line(), padded("10110   4M", kLineWidth));
  EXPECT_EQ(run.conv->line_number, 6);
  // The reader has consumed exactly the first capture record and nothing beyond it.
  EXPECT_EQ(run.reader->line_number(), 6) << "the line after the first capture record is not read";
}

TEST(HeaderStage, SkipsAUtf8ByteOrderMarkOnlyAtTheStart) {
  const std::string mark = "\xEF\xBB\xBF";
  // Only the mark before TITLE is skipped. The one after "TITLE " stays in the title, and the one
  // before "1" makes that line end the header.
  HeaderRun run(mark + "TITLE " + mark + "x\nFORMAT (I1)\nPERIODS=3\n" + mark + "1\n");
  EXPECT_EQ(run.title().substr(0, 4), mark + "X");
  EXPECT_EQ(run.conv->nyrs, 3);
  EXPECT_EQ(run.conv->layout_line, 2);
  // Four echoes: three header lines plus the line that ended the header, which is echoed as well.
  ASSERT_EQ(run.echoes().size(), 4u);
  // The 16 bytes are "INPUT:" (6), "TITLE " (6), the mark (3) and "X" (1).
  EXPECT_EQ(run.echoes()[0].substr(0, 16), "INPUT:TITLE " + mark + "X");
  // A mark anywhere else is three ordinary bytes: here it ends the header.
  EXPECT_EQ(run.line().substr(0, 4), mark + "1");
}

TEST(HeaderStage, RefusesUtf16TextBeforeEchoingAnything) {
  // The length is given because the text holds NUL bytes, which would cut a C string short.
  std::istringstream in(std::string("\xFF\xFEP\0E\0R\0", 8));
  LineReader reader(in, "standard input");
  auto conv = std::make_unique<Conversion>();
  std::ostringstream out;
  EXPECT_THROW(read_header(*conv, reader, out), RuntimeFailure);
  // Nothing is echoed, so the encoding is judged before the first line is written out.
  EXPECT_EQ(out.str(), "");
}

TEST(HeaderStage, EchoesEveryLineUpperCasedInSeventySixColumns) {
  const std::string long_title = "TITLE a study of newts in the upper valley ponds, spring and autumn, all years";
  HeaderRun run(long_title + "\nperiods=2\n\n");
  // Each echo is "INPUT:" plus 70 columns of the line, 76 in all, so the long title is cut at its
  // 70th column in the echo but kept whole in conv->title.
  const std::vector<std::string> expected = {
      "INPUT:TITLE A STUDY OF NEWTS IN THE UPPER VALLEY PONDS, SPRING AND AUTUMN, A",
      "INPUT:" + padded("PERIODS=2", 70),
      "INPUT:" + padded("", 70),
  };
  EXPECT_EQ(run.echoes(), expected);
  EXPECT_EQ(run.title(), padded("A STUDY OF NEWTS IN THE UPPER VALLEY PONDS, SPRING AND AUTUMN, ALL YEARS", kTextWidth));
  // A blank line ends the header even though PERIODS=2 came before it.
  EXPECT_EQ(run.line(), padded("", kLineWidth)) << "an empty line ends the header as a line of blanks";
}

TEST(HeaderStage, UpperCasesOnlyAsciiLettersInAllColumns) {
  std::string record = "PERIODS=2\nx1\xe9z";
  record += std::string(120 - 4, ' ') + "\n";
  // The line is 4 + 116 columns, so the byte just before the newline is column 120.
  record.replace(record.size() - 2, 1, "q");  // column 120
  HeaderRun run(record);
  // The expected line is 120 columns with no padding, and the byte E9 is left unchanged: only a to
  // z are upper-cased.
  std::string expected = "X1\xe9Z" + std::string(115, ' ') + "Q";
  EXPECT_EQ(run.line(), expected);
}

// The title starts after "TITLE " (column 7), so columns 7 to 120 are 114 columns: "MY STUDY"
// padded to 113 plus T. FORMAT's text starts at column 8, giving 113 columns: the layout padded to
// 112 plus F.
TEST(HeaderStage, TitleAndFormatTakeTheirColumnsUpToColumn120) {
  // Column 120 of each directive line holds a marker that must land at the
  // last copied column; nothing after it survives from earlier directives.
  const std::string title_line = padded("TITLE my study", 119) + "T";
  const std::string format_line = padded("FORMAT (3i1,i3)", 119) + "F";
  // The first TITLE line fills all 114 title columns with x, so the second title must overwrite
  // them with blanks to match.
  HeaderRun run("TITLE " + std::string(114, 'x') + "\n" + title_line + "\n" + format_line + "\nPERIODS=3\n1\n");
  EXPECT_EQ(run.title(), padded(padded("MY STUDY", 113) + "T", kTextWidth));
  EXPECT_EQ(run.layout(), padded(padded("(3I1,I3)", 112) + "F", kTextWidth));
}

struct EndCase {
  const char* name;
  std::string line;     // follows "PERIODS=3"
  // These fields say what the stage does with the line under test: whether its own rule sets NYRS
  // to 4, and whether the header continues past it.
  bool rule_applies;    // whether its own PERIODS=4 is applied
  bool header_goes_on;  // whether the line after it is read as well
};

class HeaderEnd : public testing::TestWithParam<EndCase> {};

TEST_P(HeaderEnd, EndsWhereColumnsOneToFourSay) {
  const EndCase& c = GetParam();
  // PERIODS=3 comes first, so a header that ends at the tested line still has a number of periods
  // and does not fail.
  HeaderRun run("PERIODS=3\n" + c.line + "\n1 NEXT\n");
  EXPECT_TRUE(run.record_in_hand);
  // NYRS 4 shows that the tested line's own PERIODS=4 was applied; 3 shows it was not.
  EXPECT_EQ(run.conv->nyrs, c.rule_applies ? 4 : 3);
  if (c.header_goes_on) {
    EXPECT_EQ(run.line(), padded("1 NEXT", kLineWidth));
  } else {
    // When the tested line ends the header, it is the capture record, upper-cased like every line
    // the stage reads.
    std::string upper = c.line;
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    EXPECT_EQ(run.line(), padded(upper, kLineWidth));
  }
}

// A first column that is a blank, tab, digit, minus or slash ends the header without applying the
// line's rule. A colon, a byte above 127 or an unlisted word also ends it, but the rule is applied
// first. A line that continues the header applies the rule only when it holds PERIODS=.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderEnd,
    testing::Values(EndCase{"Blank", " PERIODS=4", false, false}, EndCase{"Digit", "9PERIODS=4", false, false},
                    EndCase{"Minus", "-PERIODS=4", false, false}, EndCase{"Tab", "\tPERIODS=4", false, false},
                    EndCase{"Slash", "/PERIODS=4", false, false},
                    EndCase{"ColonIsAboveNine", ":PERIODS=4", true, false},
                    EndCase{"ByteAbove127", "\xe9PERIODS=4", true, false},
                    EndCase{"LettersOutsideTheList", "xyz PERIODS=4", true, false},
                    EndCase{"ItlBlank", "ITL PERIODS=4", true, true}, EndCase{"EBlankFo", "E FO PERIODS=4", true, true},
                    EndCase{"ItlBlankWithoutRule", "ITL X", false, true},
                    EndCase{"PeriodWithoutS", "PERIOD=4", false, true},
                    EndCase{"FirstDirective", "FIRST=4", false, true},
                    EndCase{"NumberDirective", "number of animals=4", false, true},
                    EndCase{"NumberWithRule", "NUMBER PERIODS=4", true, true},
                    EndCase{"LowerCaseKeyword", "peri ods=4", false, true}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(HeaderStage, PeriodsRuleInsideTitleLineAlsoSetsTitle) {
  // PERIODS=6 here gives NYRS 6 and NPAR 15 (3 × 6 − 3), while the same line still supplies the
  // title text.
  HeaderRun run("TITLE Study PERIODS=6\n1\n");
  EXPECT_EQ(run.conv->nyrs, 6);
  EXPECT_EQ(run.conv->npar, 15);
  EXPECT_EQ(run.title(), padded("STUDY PERIODS=6", kTextWidth));
}

struct PeriodsCase {
  const char* name;
  std::string header;
  std::int32_t nyrs;
  std::int32_t npar;
};

class PeriodsRule : public testing::TestWithParam<PeriodsCase> {};

TEST_P(PeriodsRule, SetsNyrsAndAccumulatesNpar) {
  const PeriodsCase& c = GetParam();
  HeaderRun run(c.header + "1\n");
  EXPECT_TRUE(run.conv->periods_seen);
  EXPECT_EQ(run.conv->nyrs, c.nyrs);
  EXPECT_EQ(run.conv->npar, c.npar);
  // The PERIODS rule marks period 1 with an interval length of −1.
  EXPECT_EQ(run.conv->xint(1), -1.0F);
}

// NPAR grows by 3 × NYRS − 3 for each PERIODS line. For 8 twice that is 21 + 21 = 42, and for 9
// then 3 it is 24 + 6 = 30. A null value keeps NYRS 4 and adds 9 again, giving 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodsRule,
    testing::Values(PeriodsCase{"TwoLinesOfEight", "PERIODS=8\nPERIODS=8\n", 8, 42},
                    PeriodsCase{"Sixty", "PERIODS=60\n", 60, 177}, PeriodsCase{"One", "PERIODS=1\n", 1, 0},
                    PeriodsCase{"Zero", "PERIODS=0\n", 0, -3}, PeriodsCase{"Negative", "PERIODS=-2\n", -2, -9},
                    PeriodsCase{"NullBeforeAnyValueKeepsZero", "PERIODS=,\n", 0, -3},
                    PeriodsCase{"NullKeepsEarlierValue", "PERIODS=4\nPERIODS= ,7\n", 4, 18},
                    PeriodsCase{"FirstEqualsSignCounts", "PERIODS=5 ALSO=9\n", 5, 12},
                    PeriodsCase{"LastLineWins", "PERIODS=9\nPERIODS=3\n", 3, 30}),
    [](const testing::TestParamInfo<PeriodsCase>& info) { return std::string(info.param.name); });

TEST(HeaderStage, PeriodsRuleClearsOnlyThePeriodsInUse) {
  auto conv = std::make_unique<Conversion>();
  // Every period 1 to 4 is seeded with 7 in each array, so the results show which slots PERIODS=2
  // reset.
  for (int i = 1; i <= 4; ++i) {
    conv->xint(i) = 7.0F;
    conv->cap(i) = 7;
    conv->nu(i, 1, 1) = 7;
    conv->r(1, i, 4) = 7;
    conv->r(0, 1, i) = 7;
  }
  std::istringstream in("PERIODS=2\n1\n");
  LineReader reader(in, "standard input");
  std::ostringstream out;
  read_header(*conv, reader, out);
  EXPECT_EQ(conv->xint(1), -1.0F);
  EXPECT_EQ(conv->xint(2), 1.0F);
  // Only periods up to NYRS = 2 are reset: period 3 keeps the seeded 7 in xint, cap, nu and r.
  EXPECT_EQ(conv->xint(3), 7.0F);
  EXPECT_EQ(conv->cap(2), 0);
  EXPECT_EQ(conv->cap(3), 7);
  EXPECT_EQ(conv->nu(2, 1, 1), 0);
  EXPECT_EQ(conv->nu(3, 1, 1), 7);
  EXPECT_EQ(conv->r(0, 1, 2), 0);
  EXPECT_EQ(conv->r(0, 1, 3), 7);
  EXPECT_EQ(conv->r(1, 3, 4), 7);
}

// With NYRS 0 no period's counts are cleared, yet period 1 still gets the −1 interval length.
TEST(HeaderStage, PeriodsZeroResetsNothingButTheIntervalMark) {
  auto conv = std::make_unique<Conversion>();
  conv->nu(1, 0, 0) = 5;
  conv->xint(1) = 3.0F;
  std::istringstream in("PERIODS=0\n1\n");
  LineReader reader(in, "standard input");
  std::ostringstream out;
  read_header(*conv, reader, out);
  EXPECT_EQ(conv->nu(1, 0, 0), 5);
  EXPECT_EQ(conv->xint(1), -1.0F);
}

TEST(HeaderStage, PredSetsTheMarkedFlagColumn) {
  EXPECT_EQ(HeaderRun("PRED=10\nPERIODS=2\n1\n").conv->marked_column, 10);
  // Blanks around "=" and a negative column are both accepted; a later PRED line replaces the
  // earlier value.
  EXPECT_EQ(HeaderRun("PRED=10\nPRED = -3\nPERIODS=2\n1\n").conv->marked_column, -3);
  EXPECT_EQ(HeaderRun("PRED=10\nPRED=,\nPERIODS=2\n1\n").conv->marked_column, 10) << "a null value keeps it";
}

struct IntervalsCase {
  const char* name;
  std::string header;
  std::vector<float> xint;  // xint(1), xint(2), ...
};

class IntervalsDirective : public testing::TestWithParam<IntervalsCase> {};

TEST_P(IntervalsDirective, SetsLengthsFromTheStartPeriod) {
  const IntervalsCase& c = GetParam();
  HeaderRun run(c.header + "1\n");
  for (std::size_t i = 0; i < c.xint.size(); ++i) {
    EXPECT_EQ(run.conv->xint(static_cast<int>(i) + 1), c.xint[i]) << "xint(" << i + 1 << ")";
  }
}

// Worked cases. "INTERVALS( 2 )" starts at period 2, so xint(1) keeps −1. With a start of 5 above
// NYRS 3, only the first value lands, in xint(5). In "2 3 4,5", the values after a blank up to the
// next comma are skipped, so 5 goes to period 2. On a line that holds both, the PERIODS rule runs
// before the INTERVALS values are stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalsDirective,
    testing::Values(
        IntervalsCase{"EmptyPlaceLeavesPeriod", "PERIODS=5\nINTERVALS=1.5,,2\n", {1.5F, 1.0F, 2.0F, 1.0F, 1.0F}},
        IntervalsCase{"ValuesBeyondNyrsIgnored", "PERIODS=3\nINTERVALS=1,2,3,4,5\n", {1.0F, 2.0F, 3.0F, 0.0F, 0.0F}},
        IntervalsCase{"StartPeriodInParentheses", "PERIODS=5\nINTERVALS( 2 )=0.5\n", {-1.0F, 0.5F, 1.0F, 1.0F, 1.0F}},
        IntervalsCase{"NullStartPeriodIsOne", "PERIODS=3\nINTERVALS(,)=2\n", {2.0F, 1.0F, 1.0F}},
        IntervalsCase{"BlankSeparatedValuesSkipped", "PERIODS=4\nINTERVALS=2 3 4,5\n", {2.0F, 5.0F, 1.0F, 1.0F}},
        IntervalsCase{"TrailingCommaAfterLastPeriod", "PERIODS=2\nINTERVALS=2,3,\n", {2.0F, 3.0F}},
        IntervalsCase{"FirstValueReadAboveNyrs", "PERIODS=3\nINTERVALS(5 )=2,3\n", {-1.0F, 1.0F, 1.0F, 0.0F, 2.0F, 0.0F}},
        IntervalsCase{"RepeatedValueForm", "PERIODS=3\nINTERVALS=2*1.5,3\n", {1.5F, 3.0F, 1.0F}},
        IntervalsCase{"PeriodsRuleComesFirstOnOneLine", "INTERVALS=2,3,PERIODS=2\n", {2.0F, 3.0F, 0.0F}},
        // Before any PERIODS line NYRS is 0: only the first value is read,
        // and the PERIODS rule that follows clears periods 1 to NYRS only.
        IntervalsCase{"BeforePeriodsOnlyFirstValue", "INTERVALS(4 )=2,3\nPERIODS=3\n", {-1.0F, 1.0F, 1.0F, 2.0F, 0.0F}},
        IntervalsCase{"WipedByLaterPeriodsLine", "PERIODS=3\nINTERVALS=2,3,4\nPERIODS=3\n", {-1.0F, 1.0F, 1.0F}}),
    [](const testing::TestParamInfo<IntervalsCase>& info) { return std::string(info.param.name); });

TEST(HeaderStage, InputEndingInsideTheHeaderLeavesNoCaptureRecord) {
  // The header ends at end of input after a PERIODS line: the stage returns false instead of
  // failing, with both lines echoed.
  HeaderRun run("PERIODS=3\nTITLE last\n");
  EXPECT_FALSE(run.record_in_hand);
  EXPECT_EQ(run.echoes().size(), 2U);
  EXPECT_EQ(run.conv->nyrs, 3);
  EXPECT_EQ(run.conv->line_number, 2);
}

struct FailureCase {
  const char* name;
  std::string input;
  std::string diagnostic;
};

class HeaderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(HeaderFailure, NamesTheLineAndWhatWasExpected) {
  EXPECT_EQ(failure_of(GetParam().input), GetParam().diagnostic);
}

// PERIODS=−800000000 makes 3n − 3 = −2400000003, which is below the 32-bit range on the first
// line. −700000000 gives −2100000003, which fits once but not when added a second time. In
// "INTERVALS=1,2," the trailing comma is column 14, and a start period must have a blank before
// ")". FF FE followed by two zero bytes is named UTF-32.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderFailure,
    testing::Values(
        FailureCase{"EmptyInput", "", "the input is empty: no PERIODS directive, so the number of periods is unknown"},
        FailureCase{"InputEndsInTheHeader", "TITLE X\nFORMAT (I1)\n",
                    "the input ended after 2 header lines without a PERIODS directive: the number of periods is "
                    "unknown"},
        // The line that ended the header is named, with why it is no directive.
        FailureCase{"HeaderEndsAtADigit", "TITLE X\nFORMAT (I1)\n1\n",
                    "input line 3: this line ended the header before any PERIODS directive, so the number of "
                    "periods is unknown: \"1\" begins with the digit 1, so it is the first capture record: a line "
                    "that begins with a blank, a tab, a digit or one of ! \" # $ % & ' ( ) * + , - . / ends the header"},
        FailureCase{"HeaderEndsAtAnUnknownWord", "TITLE X\nnyrs=7\n",
                    "input line 2: this line ended the header before any PERIODS directive, so the number of "
                    "periods is unknown: \"NYRS=7\" begins with \"NYRS\", which are not the first four letters of a "
                    "directive (TITL, FORM, PRED, PERI, INTE, FIRS, NUMB), so it is the first capture record"},
        FailureCase{"HeaderEndsAtABlankLine", "TITLE X\n\nPERIODS=5\n",
                    "input line 2: this line ended the header before any PERIODS directive, so the number of "
                    "periods is unknown: \"\" is blank, and a blank or empty line ends the header"},
        FailureCase{"SpreadsheetQuotedTheFormatCell", "TITLE X\n\"FORMAT (7I1,1X,I4)\"\nPERIODS=7\n",
                    "input line 2: this line ended the header before any PERIODS directive, so the number of "
                    "periods is unknown: \"\"FORMAT (7I1,1X,I4)\"\" begins with a quote (\"), as a spreadsheet "
                    "writes a cell that holds commas: without its quotes it is the FORMAT directive; save the "
                    "header lines without quotes"},
        FailureCase{"LoneQuote", "'\n",
                    "input line 1: this line ended the header before any PERIODS directive, so the number of "
                    "periods is unknown: \"'\" begins with a quote ('), as a spreadsheet writes a cell that holds "
                    "commas; save the header lines without quotes"},
        FailureCase{"ByteOrderMarkInsideTheFile", "TITLE X\n\xEF\xBB\xBF" "FORMAT (3I1)\nPERIODS=3\n",
                    "input line 2: this line ended the header before any PERIODS directive, so the number of "
                    "periods is unknown: \"\\xEF\\xBB\\xBFFORMAT (3I1)\" begins with a byte-order mark (the bytes "
                    "EF BB BF) before the FORMAT directive, which belongs only at the very start of a file: joining "
                    "files moves it inside; remove it"},
        FailureCase{"PredWithoutEquals", "PRED 10\n",
                    "input line 1: the PRED directive needs a whole number (the column of the marked flag) after \"=\""},
        FailureCase{"PeriodsWithoutEquals", "TITLE X\nPERIODS 5\n",
                    "input line 2: the PERIODS directive needs a whole number of periods after \"=\""},
        FailureCase{"TitleWithUnreadablePeriods", "TITLE PERIODS=SIX\n",
                    "input line 1: the PERIODS directive needs a whole number of periods after \"=\" (any header "
                    "line holding the word PERIODS is read as the PERIODS directive)"},
        FailureCase{"TitleMentioningPeriods", "TITLE Newts, 6 primary periods\nPERIODS=6\n",
                    "input line 1: the PERIODS directive needs a whole number of periods after \"=\" (any header "
                    "line holding the word PERIODS is read as the PERIODS directive)"},
        FailureCase{"PeriLineAboveSixty", "PERI PERIODS=61\n",
                    "input line 1: the PERIODS directive asks for 61 periods; at most 60 periods are allowed (any "
                    "header line holding the word PERIODS is read as the PERIODS directive)"},
        FailureCase{"PeriodsAboveSixty", "PERIODS=61\n",
                    "input line 1: the PERIODS directive asks for 61 periods; at most 60 periods are allowed"},
        FailureCase{"ParametersOutOfRange", "PERIODS=-800000000\n",
                    "input line 1: the PERIODS directive gives -800000000 periods, which makes the number of model "
                    "parameters too large to hold"},
        FailureCase{"NparAccumulatesOutOfRange", "PERIODS=-700000000\nPERIODS=-700000000\n",
                    "input line 2: the PERIODS directive gives -700000000 periods, which makes the number of model "
                    "parameters too large to hold"},
        FailureCase{"IntervalsWithoutEquals", "PERIODS=5\nINTERVALS 1,2\n",
                    "input line 2: the INTERVALS directive needs an interval length (a number) after \"=\""},
        FailureCase{"StartPeriodBeforeParenthesis", "PERIODS=5\nINTERVALS(2)=1\n",
                    "input line 2: the INTERVALS directive needs a whole number (the first period) after \"(\"; "
                    "write a blank before \")\": INTERVALS( 2 )=1"},
        FailureCase{"StartPeriodAfterBlankBeforeParenthesis", "PERIODS=5\nintervals( 3)=0.5, 1\n",
                    "input line 2: the INTERVALS directive needs a whole number (the first period) after \"(\"; "
                    "write a blank before \")\": INTERVALS( 3 )=0.5, 1"},
        FailureCase{"StartPeriodNotANumber", "PERIODS=5\nINTERVALS(K)=1\n",
                    "input line 2: the INTERVALS directive needs a whole number (the first period) after \"(\""},
        FailureCase{"Utf16LittleEndian", std::string("\xFF\xFET\0I\0T\0L\0E\0", 12),
                    "standard input is UTF-16 text: save the capture-history file as plain text (ASCII or UTF-8) "
                    "and convert it again"},
        FailureCase{"Utf16BigEndian", std::string("\xFE\xFF\0T\0I", 6),
                    "standard input is UTF-16 text: save the capture-history file as plain text (ASCII or UTF-8) "
                    "and convert it again"},
        FailureCase{"Utf32LittleEndian", std::string("\xFF\xFE\0\0T\0\0\0", 8),
                    "standard input is UTF-32 text: save the capture-history file as plain text (ASCII or UTF-8) "
                    "and convert it again"},
        FailureCase{"Utf32BigEndian", std::string("\0\0\xFE\xFF\0\0\0T", 8),
                    "standard input is UTF-32 text: save the capture-history file as plain text (ASCII or UTF-8) "
                    "and convert it again"},
        FailureCase{"StartPeriodZero", "PERIODS=5\nINTERVALS( 0 )=1\n",
                    "input line 2: the INTERVALS directive starts at period 0; periods are numbered 1 to 60"},
        FailureCase{"StartPeriodAboveSixty", "PERIODS=5\nINTERVALS( 61 )=1\n",
                    "input line 2: the INTERVALS directive starts at period 61; periods are numbered 1 to 60"},
        FailureCase{"CommaWithNothingAfterIt", "PERIODS=5\nINTERVALS=1,2,\n",
                    "input line 2: the INTERVALS directive needs an interval length for period 3 after the comma in "
                    "column 14"},
        FailureCase{"LetterInIntervalLength", "PERIODS=5\nINTERVALS=1,2X\n",
                    "input line 2: the INTERVALS directive needs an interval length for period 2 after the comma in "
                    "column 12"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace obrantis
