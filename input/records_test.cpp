/*
 * Exercises read_records on in-memory input, checking the nu and r tallies, the records-read
 * count, the current line and what is written to the two streams. RecordRun loads a Conversion as
 * the header stage would leave it (periods, layout, marked column, first line in hand) and runs
 * the stage inside its constructor, so failure_of can catch the RuntimeFailure it throws. A few
 * tests call read_header first instead. expect_tallies compares every cell of both tables against
 * a fresh Conversion holding only the listed cells. Parameterized suites walk single records and
 * overflowing counts; the rest cover long lines, layout warnings, the format-error stop, the
 * 32000-record limit and the notes written after the stage.
 */
#include "input/records.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "input/header.h"
#include "input/layout_report.h"

namespace obrantis {
namespace {

/// One expected tally cell: nu(a, b, c) or r(a, b, c).
struct Cell {
  // The indexes read as nu(a=period, b=marked, c=lost) and r(a=marked, b=release period,
  // c=recapture period), as the pond study shows: a record 110 of five animals gives nu(1,0,0),
  // r(0,1,2) and nu(2,1,0).
  char table;  // 'n' for nu(i, s, l), 'r' for r(s, i, j)
  int a, b, c;
  std::int32_t value;
};

/// Checks every cell of nu and r: the listed ones hold their values, all
/// others are zero.
void expect_tallies(const Conversion& conv, const std::vector<Cell>& cells) {
  // Listed cells are written into a fresh Conversion, not added, so a cell listed twice keeps its
  // last value; every unlisted cell is compared with that fresh one's value.
  auto expected = std::make_unique<Conversion>();
  for (const Cell& cell : cells) {
    (cell.table == 'n' ? expected->nu(cell.a, cell.b, cell.c) : expected->r(cell.a, cell.b, cell.c)) = cell.value;
  }
  // Both tables are swept over periods 0 through kMaxPeriods and both marked states, so a stray
  // addition anywhere, period 0 included, fails with the cell named.
  for (int i = 0; i <= kMaxPeriods; ++i) {
    for (int s = 0; s <= 1; ++s) {
      for (int l = 0; l <= 1; ++l) {
        EXPECT_EQ(conv.nu(i, s, l), expected->nu(i, s, l)) << "nu(" << i << "," << s << "," << l << ")";
      }
      for (int j = 0; j <= kMaxPeriods; ++j) {
        EXPECT_EQ(conv.r(s, i, j), expected->r(s, i, j)) << "r(" << s << "," << i << "," << j << ")";
      }
    }
  }
}

/// A record stage over `lines`, the first of which stands in the current
/// line as the header stage leaves it.
struct RecordRun {
  RecordRun(int nyrs, const std::string& layout, const std::string& lines, int marked_column = 0)
      : in(lines) {
    conv->nyrs = nyrs;
    conv->marked_column = marked_column;
    // An empty layout copies nothing, which MissingLayoutStopsOnTheFirstRecord relies on to reach
    // the stop with no layout at all.
    std::copy(layout.begin(), layout.end(), conv->layout.begin());
    // The FORMAT directive stands on line 1 of a header that is not part of `lines`.
    if (!layout.empty()) conv->layout_line = 1;
    // Members are initialized in declaration order, conv and in before this body, so the reader
    // can refer to `in` here; reader must stay declared after in.
    reader = std::make_unique<LineReader>(in, "standard input");
    // The first line is read here, standing for the one the header stage hands over; when the read
    // succeeds the stage starts with a record in hand and line_number reads 1.
    const bool record_in_hand = reader->read(conv->line);
    conv->line_number = reader->line_number();
    // The stage runs inside the constructor, so a RuntimeFailure it throws escapes construction
    // and reaches failure_of's catch.
    end = read_records(*conv, *reader, record_in_hand, out, err);
  }

  std::unique_ptr<Conversion> conv = std::make_unique<Conversion>();
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  std::unique_ptr<LineReader> reader;
  RecordStageEnd end = RecordStageEnd::tallied;
};

/// The diagnostic of the runtime failure that a record stage causes.
std::string failure_of(int nyrs, const std::string& layout, const std::string& lines, int marked_column = 0) {
  try {
    RecordRun run(nyrs, layout, lines, marked_column);
  } catch (const RuntimeFailure& failure) {
    return failure.what();
  }
  // An empty string means the stage ended without throwing; every diagnostic the overflow suite
  // expects is non-empty, so the two cannot be confused.
  return "";
}

TEST(RecordStage, PondStudyTalliesEachCapture) {
  // Traced: 110 of five gives nu(1,0,0), r(0,1,2) and nu(2,1,0); 101 of -2 adds two to nu(1,0,0),
  // making 7, then r(0,1,3) and the loss nu(3,1,1); 011 of three gives nu(2,0,0), r(0,2,3) and
  // nu(3,1,0).
  RecordRun run(3, "(3I1,I3)", "110  5\n101 -2\n011  3\n");
  EXPECT_EQ(run.end, RecordStageEnd::tallied);
  EXPECT_EQ(run.conv->records_read, 3);
  expect_tallies(*run.conv, {{'n', 1, 0, 0, 7},
                             {'n', 2, 0, 0, 3},
                             {'n', 2, 1, 0, 5},
                             {'n', 3, 1, 0, 3},
                             {'n', 3, 1, 1, 2},
                             {'r', 0, 1, 2, 5},
                             {'r', 0, 1, 3, 2},
                             {'r', 0, 2, 3, 3}});
  // cap and frequency keep the last record decoded, 011 of three, not anything summed over the
  // records.
  EXPECT_EQ(run.conv->cap(1), 0);
  EXPECT_EQ(run.conv->cap(2), 1);
  EXPECT_EQ(run.conv->cap(3), 1);
  EXPECT_EQ(run.conv->frequency, 3);
  EXPECT_EQ(run.out.str(), "");
  EXPECT_EQ(run.err.str(), "");
}

// One record and the exact cells it adds; marked_column is the column read for the M flag, 0 for
// none.
struct WalkCase {
  const char* name;
  int nyrs;
  const char* layout;
  std::string record;
  int marked_column;
  std::vector<Cell> cells;
};

class RecordWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(RecordWalk, AddsExactlyTheseCells) {
  const WalkCase& c = GetParam();
  // The newline makes the record one whole line; the stage then meets end of input and ends
  // tallied.
  RecordRun run(c.nyrs, c.layout, c.record + "\n", c.marked_column);
  EXPECT_EQ(run.end, RecordStageEnd::tallied);
  // Each input is a single record, counted even when it adds no cell, as in NoCaptureAddsNothing
  // and NoPeriodsReadsFrequencyOnly.
  EXPECT_EQ(run.conv->records_read, 1);
  expect_tallies(*run.conv, c.cells);
}

// A negative frequency or a code 2 anywhere makes the last capture a loss, while a 2 before it
// still releases the animal (period 2 keeps nu(2,1,0) in CodeTwoLoses...). A frequency of 0 or
// blank is one animal and no loss. Any positive code is a capture; 0 and negative codes are not.
// The flag counts only as an upper-case M, in a column up to 120, and never when marked_column is
// 0. With PERIODS 0 or below only the frequency is read and nothing is tallied.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWalk,
    testing::Values(
        WalkCase{"PlainRecaptures", 5, "(5I1,I4)", "10110   4", 0,
                 {{'n', 1, 0, 0, 4}, {'r', 0, 1, 3, 4}, {'n', 3, 1, 0, 4}, {'r', 1, 3, 4, 4}, {'n', 4, 1, 0, 4}}},
        WalkCase{"NegativeFrequencyLosesLastCapture", 5, "(5I1,I4)", "10110  -4", 0,
                 {{'n', 1, 0, 0, 4}, {'r', 0, 1, 3, 4}, {'n', 3, 1, 0, 4}, {'r', 1, 3, 4, 4}, {'n', 4, 1, 1, 4}}},
        WalkCase{"CodeTwoLosesLastCaptureAndBlankFrequencyIsOne", 5, "(5I1,I4)", "12010", 0,
                 {{'n', 1, 0, 0, 1}, {'r', 0, 1, 2, 1}, {'n', 2, 1, 0, 1}, {'r', 1, 2, 4, 1}, {'n', 4, 1, 1, 1}}},
        WalkCase{"MarkedRecordStartsMarked", 5, "(5I1,I4)", "01001   2M", 10,
                 {{'n', 2, 1, 0, 2}, {'r', 1, 2, 5, 2}, {'n', 5, 1, 0, 2}}},
        WalkCase{"ZeroFrequencyIsOneAndNoLoss", 5, "(5I1,I4)", "01000   0", 0, {{'n', 2, 0, 0, 1}}},
        WalkCase{"SingleCaptureLost", 5, "(5I1,I4)", "00100  -1", 0, {{'n', 3, 0, 1, 1}}},
        WalkCase{"SingleCaptureLostWhenMarked", 5, "(5I1,I4)", "00100  -1M", 10, {{'n', 3, 1, 1, 1}}},
        WalkCase{"OnlyCaptureCodeTwo", 5, "(5I1,I4)", "00200   3", 0, {{'n', 3, 0, 1, 3}}},
        WalkCase{"NoCaptureAddsNothing", 5, "(5I1,I4)", "00000  -9", 0, {}},
        WalkCase{"CodesThreeAndNineCaptureMinusOneDoesNot", 5, "(5I2,I4)", " 3-1 0 9 0   2", 0,
                 {{'n', 1, 0, 0, 2}, {'r', 0, 1, 4, 2}, {'n', 4, 1, 0, 2}}},
        WalkCase{"NoPredMeansUnmarked", 5, "(5I1,I4)", "10000   1M", 0, {{'n', 1, 0, 0, 1}}},
        WalkCase{"MarkedFlagIsCaseSensitive", 5, "(5I1,I4)", "10000   1m", 10, {{'n', 1, 0, 0, 1}}},
        WalkCase{"MarkedColumnAbove120NeverHoldsM", 5, "(5I1,I4)", "10000   1M", 121, {{'n', 1, 0, 0, 1}}},
        WalkCase{"LargestMarkedColumn", 5, "(5I1,I4)", "10000   1M", 2147483647, {{'n', 1, 0, 0, 1}}},
        WalkCase{"MarkedColumn120", 5, "(5I1,I4)", "10000   1" + std::string(110, ' ') + "M", 120,
                 {{'n', 1, 1, 0, 1}}},
        WalkCase{"SixtyPeriods", 60, "(60I1,I3)", "1" + std::string(58, '0') + "1  6", 0,
                 {{'n', 1, 0, 0, 6}, {'r', 0, 1, 60, 6}, {'n', 60, 1, 0, 6}}},
        // Captures on both sides of every eighth period and in the last ones.
        WalkCase{"SixtyPeriodsLossInTheLastGroup", 60, "(60I1,I3)",
                 std::string(7, '0') + "11" + std::string(46, '0') + "12010  5", 0,
                 {{'n', 8, 0, 0, 5},
                  {'r', 0, 8, 9, 5},
                  {'n', 9, 1, 0, 5},
                  {'r', 1, 9, 56, 5},
                  {'n', 56, 1, 0, 5},
                  {'r', 1, 56, 57, 5},
                  {'n', 57, 1, 0, 5},
                  {'r', 1, 57, 59, 5},
                  {'n', 59, 1, 1, 5}}},
        // Codes read from single columns are looked at in the line itself:
        // up to its last column, with blanks and a 2 anywhere among them.
        WalkCase{"SixtyCodesEndingInColumn120", 60, "(T61,60I1,T1,I3)",
                 "  5" + std::string(57, ' ') + std::string(7, '0') + "11" + std::string(46, '0') + "12010", 0,
                 {{'n', 8, 0, 0, 5},
                  {'r', 0, 8, 9, 5},
                  {'n', 9, 1, 0, 5},
                  {'r', 1, 9, 56, 5},
                  {'n', 56, 1, 0, 5},
                  {'r', 1, 56, 57, 5},
                  {'n', 57, 1, 0, 5},
                  {'r', 1, 57, 59, 5},
                  {'n', 59, 1, 1, 5}}},
        WalkCase{"BlankCodesAndATwoBeforeTheLastCapture", 11, "(T3,11I1,I3)", "xx1  2 0 1     4", 0,
                 {{'n', 1, 0, 0, 4}, {'r', 0, 1, 4, 4}, {'n', 4, 1, 0, 4}, {'r', 1, 4, 8, 4}, {'n', 8, 1, 1, 4}}},
        WalkCase{"CodeTwoInAWiderFieldLosesLastCapture", 5, "(5I2,I4)", " 1 0 2 0 0   3", 0,
                 {{'n', 1, 0, 0, 3}, {'r', 0, 1, 3, 3}, {'n', 3, 1, 1, 3}}},
        WalkCase{"NoPeriodsReadsFrequencyOnly", 0, "(I4)", "  -5", 0, {}},
        WalkCase{"NegativePeriodsReadsFrequencyOnly", -2, "(I4)", "   7", 0, {}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

/// A record of the layout (T3,5I1,T65,I5) with its marked flag in column
/// 72, followed by `tail`: long enough to be read where the reader holds it.
std::string long_record(const std::string& codes, const std::string& frequency, char flag,
                        const std::string& tail = "") {
  // Columns 1 and 2 stay blank so the codes start at column 3 (T3); padding to 64 puts the
  // frequency at column 65 (T65), and padding to 71 puts the flag in column 72.
  std::string line = "  " + codes;
  line.resize(64, ' ');
  line += frequency;
  line.resize(71, ' ');
  // The tail lies past column 72; with marked's 60 nines the line reaches 132 columns, more than
  // the current line keeps.
  return line + flag + tail;
}

TEST(RecordStage, LongRecordsLeaveTheCurrentLineAndCodesAsShortOnesDo) {
  const std::string first = long_record("11000", "    2", ' ');
  // marked is a loss (frequency -3) flagged M in column 72, and its tail makes it longer than the
  // current line.
  const std::string marked = long_record("01100", "   -3", 'M', std::string(60, '9'));
  const std::string last = long_record("001 2", " 4", ' ');
  const std::string short_one = "  10000";
  const std::string bad = long_record("1x000", "    1", ' ');
  struct Case {
    std::string lines;
    RecordStageEnd end;
    std::string current;  // the current line at the stage's end, unpadded
    std::vector<std::int32_t> codes;
  };
  // Lines may end in a newline, a carriage return and newline, or a lone carriage return, and the
  // last may have no end at all. The second case shows the unterminated marked line kept as its
  // first 120 columns; the third shows that a short line after a long one leaves no bytes of the
  // long one behind.
  const Case cases[] = {
      {first + "\n" + marked + "\r\n" + last + "\n", RecordStageEnd::tallied, last, {0, 0, 1, 0, 2}},
      {first + "\n" + last + "\r" + marked, RecordStageEnd::tallied, marked.substr(0, 120), {0, 1, 1, 0, 0}},
      {first + "\n" + marked + "\n" + short_one + "\n", RecordStageEnd::tallied, short_one, {1, 0, 0, 0, 0}},
      {first + "\n" + marked + "\n" + bad + "\n" + last + "\n", RecordStageEnd::format_error, bad,
       {0, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    RecordRun run(5, "(T3,5I1,T65,I5)", c.lines, 72);
    EXPECT_EQ(run.end, c.end) << c.lines;
    std::string current = c.current;
    // The expected line is padded with blanks to kLineWidth, since the current line holds the
    // record blank-padded rather than at its raw length.
    current.resize(kLineWidth, ' ');
    EXPECT_EQ(std::string(run.conv->line.data(), kLineWidth), current) << c.lines;
    if (c.end == RecordStageEnd::tallied) {
      // capture is indexed by period from 1, so begin()+1 up to begin()+6 are periods 1 to 5.
      EXPECT_EQ(std::vector<std::int32_t>(run.conv->capture.begin() + 1, run.conv->capture.begin() + 6), c.codes)
          << c.lines;
    }
  }
  // Every leg of the first two records, the marked one a loss.
  RecordRun run(5, "(T3,5I1,T65,I5)", first + "\n" + marked + "\n", 72);
  // first (11000, two animals) gives nu(1,0,0), r(0,1,2) and nu(2,1,0); marked (01100, -3, M)
  // starts marked at period 2, adding 3 there to make 5, then r(1,2,3) and the loss nu(3,1,1).
  expect_tallies(*run.conv, {{'n', 1, 0, 0, 2}, {'r', 0, 1, 2, 2}, {'n', 2, 1, 0, 2 + 3},
                             {'r', 1, 2, 3, 3}, {'n', 3, 1, 1, 3}});
}

TEST(RecordStage, LowerCaseMCountsOnlyInTheUpperCasedFirstRecord) {
  auto conv = std::make_unique<Conversion>();
  std::istringstream in("PRED=10\nPERIODS=5\nFORMAT (5I1,I4)\n10000   1m\n10000   1m\n");
  LineReader reader(in, "standard input");
  std::ostringstream out;
  std::ostringstream err;
  // PRED=10 points the marked column at column 10, where both records hold 'm'; the first record,
  // handed over by read_header, counts as marked (nu(1,1,0)), while the second, read by the stage
  // itself, does not (nu(1,0,0)).
  const bool record_in_hand = read_header(*conv, reader, out);
  ASSERT_EQ(read_records(*conv, reader, record_in_hand, out, err), RecordStageEnd::tallied);
  EXPECT_EQ(conv->records_read, 2);
  expect_tallies(*conv, {{'n', 1, 1, 0, 1}, {'n', 1, 0, 0, 1}});
}

TEST(RecordStage, InputEndingInsideTheHeaderReadsAndTalliesNothing) {
  auto conv = std::make_unique<Conversion>();
  std::istringstream in("PERIODS=3\nFORMAT (3I1,I3)\n");
  LineReader reader(in, "standard input");
  std::ostringstream out;
  std::ostringstream err;
  const bool record_in_hand = read_header(*conv, reader, out);
  // The header took the whole input, so no record is in hand and the stage has nothing to read.
  ASSERT_FALSE(record_in_hand);
  EXPECT_EQ(read_records(*conv, reader, record_in_hand, out, err), RecordStageEnd::tallied);
  EXPECT_EQ(conv->records_read, 0);
  expect_tallies(*conv, {});
}

TEST(RecordStage, NoRecordInHandReadsNoFurtherLine) {
  auto conv = std::make_unique<Conversion>();
  conv->nyrs = 3;
  std::istringstream in("110  5\n");
  LineReader reader(in, "standard input");
  std::ostringstream out;
  std::ostringstream err;
  // With record_in_hand false the stage reads no line from `in` at all: line_number stays 0
  // although a record waits there.
  EXPECT_EQ(read_records(*conv, reader, false, out, err), RecordStageEnd::tallied);
  EXPECT_EQ(conv->records_read, 0);
  EXPECT_EQ(reader.line_number(), 0);
  expect_tallies(*conv, {});
}

TEST(RecordStage, EndOutcomeOnFirstRecordCountsOneTalliesNothingAndWarns) {
  const struct {
    const char* layout;
    const char* warning;
  } cases[] = {
      {"(I1)", "gives 1 integer field before its closing parenthesis, and PERIODS=5 needs 6"},
      {"(5I1/I4)", "gives 5 integer fields before its first slash, and PERIODS=5 needs 6"},
      {"(2(2I1,:,/),F3.0,I4)", "gives 2 integer fields before its first slash, and PERIODS=5 needs 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    // Each layout gives fewer than the six integer fields PERIODS=5 needs, so the first record
    // ends the stage: it is counted, nothing is tallied, and reading stops before the second line.
    RecordRun run(5, c.layout, "10110   4\n10110   4\n");
    EXPECT_EQ(run.end, RecordStageEnd::tallied);
    EXPECT_EQ(run.conv->records_read, 1);
    EXPECT_EQ(run.reader->line_number(), 1) << "nothing after the record is read";
    expect_tallies(*run.conv, {});
    EXPECT_EQ(run.out.str(), "");
    // The warnings name where the integer fields stop: the closing parenthesis, the first slash,
    // or, in the nested group, the slash met after the first two I1 fields.
    EXPECT_EQ(run.err.str(), "obrantis: warning: input line 1: no capture record was tallied: the record layout " +
                                 std::string(c.warning) + " (5 codes and the frequency)\n");
  }
}

TEST(RecordStage, WarnsWhenTheLayoutHoldsMoreFieldsThanPeriodsReads) {
  const struct {
    int nyrs;
    const char* layout;
    const char* warning;  // "" for none
  } cases[] = {
      {5, "(5I1,I4)", ""},
      {5, "(5I1,I4,F2.0,A)", ""},
      {5, "(5I1,I4,I2)", "holds 7 integer fields, and PERIODS=5 reads the first 6 (5 codes and the frequency), so "
                         "the frequency comes from field 6, right after the last code"},
      {4, "(T3,5(I1,1X),G4)", "holds 6 integer fields, and PERIODS=4 reads the first 5 (4 codes and the "
                              "frequency), so the frequency comes from field 5, right after the last code"},
      {1, "(2(3I1),I4/I9)", "holds 7 integer fields, and PERIODS=1 reads the first 2 (1 code and the frequency), "
                            "so the frequency comes from field 2, right after the last code"},
      {-2, "(I1,I1)", "holds 2 integer fields, and PERIODS=-2 reads the first 1 (the frequency alone), so the "
                      "frequency comes from field 1, right after the last code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    // Every case decodes the same ten-code record. F and A fields are not counted, G is:
    // (T3,5(I1,1X),G4) holds six. In (2(3I1),I4/I9) the count of seven is the group's six and I4,
    // leaving out I9 after the slash.
    RecordRun run(c.nyrs, c.layout, "1011000000   4\n");
    const std::string warning = *c.warning ? "obrantis: warning: input line 1: the record layout " +
                                                 std::string(c.warning) + "\n"
                                           : "";
    // The record's frequency field may hold a written 0, warned about on its own line.
    std::string layout_lines;
    std::istringstream lines(run.err.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("the record layout") != std::string::npos) layout_lines += line + "\n";
    }
    EXPECT_EQ(layout_lines, warning);
    EXPECT_EQ(run.end, RecordStageEnd::tallied);
  }
}

TEST(RecordStage, FormatErrorStopWritesItsThreeLines) {
  RecordRun run(5, "(5I1,I4)", "10000   1\n10000   1\n10000   1\n10000   1\n1X000   1\n10000   1\n");
  EXPECT_EQ(run.end, RecordStageEnd::format_error);
  // The layout is written padded to 250 columns: the eight characters of (5I1,I4) and 242 blanks,
  // or 250 blanks when no layout is given, as MissingLayoutStopsOnTheFirstRecord shows.
  EXPECT_EQ(run.out.str(), " format error:\n format=(5I1,I4)" + std::string(242, ' ') + "\n format error\n");
  EXPECT_EQ(run.conv->nu(1, 0, 0), 4) << "the four records before it were tallied";
  // The driver explains it once standard output is flushed: the record at fault stays in hand.
  EXPECT_EQ(run.err.str(), "");
  // explain_format_error works from conv alone: it rebuilds the reason from the record still held
  // in conv.line and its line number, 5 here.
  EXPECT_EQ(explain_format_error(*run.conv),
            "input line 5: cannot read the code of period 2 from column 2 (\"X\"): \"X\" in column 2 is not a digit; "
            "a field holds only digits, blanks and one leading sign");
}

TEST(RecordStage, OneColumnCodesReadOnlyDigitsAndBlanks) {
  // Every byte but a line terminator, in one code column near the start of
  // the line and in one among its last eight columns.
  struct Place {
    const char* layout;
    int nyrs;
    std::size_t column;  // 1-based column of the byte
  };
  // Column 9 lies inside T3,12I1, which covers columns 3 to 14; column 117 lies inside T101,20I1,
  // which covers 101 to 120, the last columns of a line. T1,I2 then reads the frequency from
  // columns 1 and 2.
  for (const Place place : {Place{"(T3,12I1,T1,I2)", 12, 9}, Place{"(T101,20I1,T1,I2)", 20, 117}}) {
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      if (c == '\n' || c == '\r') continue;
      std::string record(120, '0');
      record.replace(0, 2, " 3");
      record[place.column - 1] = c;
      // Columns 1 and 2 become "13", so the frequency is 13 and every code column holds '0' except
      // the byte under test.
      RecordRun run(place.nyrs, place.layout, "1" + record.substr(1) + "\n");
      // Only digits and the blank are readable in a one-column code; a lone sign, a letter, a NUL
      // and every byte from 128 up end in the format-error stop.
      const bool readable = (c >= '0' && c <= '9') || c == ' ';
      EXPECT_EQ(run.end, readable ? RecordStageEnd::tallied : RecordStageEnd::format_error)
          << place.layout << " byte " << byte;
    }
  }
}

TEST(RecordStage, MissingLayoutStopsOnTheFirstRecord) {
  RecordRun run(5, "", "10000   1\n");
  EXPECT_EQ(run.end, RecordStageEnd::format_error);
  EXPECT_EQ(run.out.str(), " format error:\n format=" + std::string(250, ' ') + "\n format error\n");
  expect_tallies(*run.conv, {});
}

/// `count` records of one animal caught in period 1, then `tail`.
std::string records(int count, const std::string& tail = "") {
  // Each record is ten bytes with its newline, hence the reserve, and each adds one animal to
  // nu(1,0,0).
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 10 + tail.size());
  for (int k = 0; k < count; ++k) text += "10000   1\n";
  return text + tail;
}

TEST(RecordLimit, ExactlyThirtyTwoThousandAreAllTallied) {
  RecordRun run(5, "(5I1,I4)", records(32000));
  EXPECT_EQ(run.conv->records_read, 32000);
  EXPECT_EQ(run.conv->nu(1, 0, 0), 32000);
  EXPECT_EQ(run.err.str(), "");
}

TEST(RecordLimit, FurtherRecordsAreCountedOnceAndWarnedAbout) {
  const std::string warning =
      "obrantis: warning: input line 32001: more than 32000 capture records; this record and those after it were "
      "not tallied\n";
  // The second tail puts 40 bytes of x after the 32001st record; they are never read, so they
  // cannot cause a format error.
  for (const std::string& tail : {std::string("10000   1\n"), std::string("10000   1\n").append(4 * 10, 'x')}) {
    RecordRun run(5, "(5I1,I4)", records(32000, tail));
    EXPECT_EQ(run.end, RecordStageEnd::tallied);
    EXPECT_EQ(run.conv->records_read, 32001);
    EXPECT_EQ(run.conv->nu(1, 0, 0), 32000);
    // The first record over the limit is counted (32001) but not tallied (nu stays 32000), named
    // once in the warning, and reading stops there.
    EXPECT_EQ(run.reader->line_number(), 32001) << "nothing after the 32001st record is read";
    EXPECT_EQ(run.err.str(), warning);
    EXPECT_EQ(run.out.str(), "");
  }
}

TEST(RecordLimit, TheRecordBeyondTheLimitIsNotDecoded) {
  // The record over the limit is not decoded, so text that could not be read as a record still
  // ends the stage tallied.
  RecordRun run(5, "(5I1,I4)", records(32000, "not a capture record\nnor this\n"));
  EXPECT_EQ(run.end, RecordStageEnd::tallied);
  EXPECT_EQ(run.conv->records_read, 32001);
  EXPECT_EQ(run.out.str(), "");
}

struct OverflowCase {
  const char* name;
  int nyrs;
  const char* layout;
  std::string lines;
  int marked_column;
  std::string diagnostic;
};

class RecordOverflow : public testing::TestWithParam<OverflowCase> {};

TEST_P(RecordOverflow, IsARuntimeFailureNamingTheLine) {
  const OverflowCase& c = GetParam();
  // The message names the input line and the count, releases or losses with period and marked
  // state, that would pass 2147483647. In MarkedReleaseCount the M sits in column 16, so record
  // 2's first release at period 2 joins the 2147483647 marked releases record 1 left there.
  EXPECT_EQ(failure_of(c.nyrs, c.layout, c.lines, c.marked_column), c.diagnostic);
}

// -2147483648 is refused before any tally, with or without captures and even with PERIODS=0. In
// ReleaseCountReachedOverSeveralRecords period 3's marked releases reach 1e9 after record 1 and
// 2e9 after record 2, so record 3's 1e9 would pass 2147483647. In LossCount, -2147483647 brings
// one loss count to 2147483647 exactly, and one more fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordOverflow,
    testing::Values(
        OverflowCase{"MostNegativeFrequency", 3, "(3I1,I11)", "100          1\n100-2147483648\n", 0,
                     "input line 2: the number of animals -2147483648 is out of range: a record holds at most "
                     "2147483647"},
        OverflowCase{"MostNegativeFrequencyWithoutCapture", 3, "(3I1,I11)", "000-2147483648\n", 0,
                     "input line 1: the number of animals -2147483648 is out of range: a record holds at most "
                     "2147483647"},
        OverflowCase{"MostNegativeFrequencyWithoutPeriods", 0, "(I11)", "-2147483648\n", 0,
                     "input line 1: the number of animals -2147483648 is out of range: a record holds at most "
                     "2147483647"},
        OverflowCase{"ReleaseCountInWalkOrder", 3, "(3I1,I11)", "110 2147483647\n110          1\n", 0,
                     "input line 2: this record's frequency 1 would take the count of releases in period 1 "
                     "(unmarked) above 2147483647"},
        OverflowCase{"ReleaseCountReachedOverSeveralRecords", 3, "(3I1,I11)",
                     "111 1000000000\n011 1000000000\n011 1000000000\n", 0,
                     "input line 3: this record's frequency 1000000000 would take the count of releases in period "
                     "3 (marked) above 2147483647"},
        OverflowCase{"MarkedReleaseCount", 3, "(3I1,I11)", "110 2147483647\n010          1 M\n", 16,
                     "input line 2: this record's frequency 1 would take the count of releases in period 2 "
                     "(marked) above 2147483647"},
        OverflowCase{"LossCount", 3, "(3I1,I11)", "001-2147483647\n001         -1\n", 0,
                     "input line 2: this record's frequency 1 would take the count of losses in period 3 "
                     "(unmarked) above 2147483647"}),
    [](const testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

TEST(RecordStage, CodesPastNyrsAreNoPartOfTheRecord) {
  auto conv = std::make_unique<Conversion>();
  conv->nyrs = 3;
  // The 2s stand for codes left from a longer record; the expected cells hold no loss, so with
  // nyrs 3 none of the codes beyond period 3 is read.
  conv->capture.fill(2);  // left over, as if from a longer record
  const std::string layout = "(3I1,I3)";
  std::copy(layout.begin(), layout.end(), conv->layout.begin());
  std::istringstream in("101  4\n");
  LineReader reader(in, "standard input");
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_TRUE(reader.read(conv->line));
  ASSERT_EQ(read_records(*conv, reader, true, out, err), RecordStageEnd::tallied);
  expect_tallies(*conv, {{'n', 1, 0, 0, 4}, {'r', 0, 1, 3, 4}, {'n', 3, 1, 0, 4}});
}

TEST(RecordStage, CountsMayReachTheLimitAndNearItOnlyAFullCountFails) {
  // 2147483000 plus 647 brings nu(1,0,0) to exactly 2147483647, which is allowed; only a sum above
  // it fails.
  RecordRun run(3, "(3I1,I11)", "100 2147483000\n011       1000\n100        647\n");
  EXPECT_EQ(run.conv->records_read, 3);
  expect_tallies(*run.conv, {{'n', 1, 0, 0, 2147483647},
                             {'n', 2, 0, 0, 1000},
                             {'r', 0, 2, 3, 1000},
                             {'n', 3, 1, 0, 1000}});
}

// Far from the limit the additions go unchecked; near it every addition is
// checked as it comes. Records on both sides of the change keep every leg.
TEST(RecordStage, ReleasesBetweenCapturesCountOnBothSidesOfTheLimitCheck) {
  // Record 2 puts 2147482000 in nu(4,0,0) and nu(5,1,0). Records 3 and 4 add 1700 and 3 to record
  // 1's 5, so periods 1 to 3 reach 1708, while period 4's marked release, which record 4 (11100)
  // skips, stays at 1705.
  RecordRun run(5, "(5I1,I11)", "11110          5\n00011 2147482000\n11110       1700\n11100          3\n");
  EXPECT_EQ(run.conv->records_read, 4);
  expect_tallies(*run.conv, {{'n', 1, 0, 0, 1708},
                             {'n', 2, 1, 0, 1708},
                             {'n', 3, 1, 0, 1708},
                             {'n', 4, 1, 0, 1705},
                             {'n', 4, 0, 0, 2147482000},
                             {'n', 5, 1, 0, 2147482000},
                             {'r', 0, 1, 2, 1708},
                             {'r', 1, 2, 3, 1708},
                             {'r', 1, 3, 4, 1705},
                             {'r', 0, 4, 5, 2147482000}});
}

TEST(RecordStage, FailureNamesTheInputLineCountingTheHeader) {
  auto conv = std::make_unique<Conversion>();
  std::istringstream in("TITLE T\nFORMAT (3I1,I11)\nPERIODS=3\n100          1\n100-2147483648\n");
  LineReader reader(in, "standard input");
  std::ostringstream out;
  std::ostringstream err;
  const bool record_in_hand = read_header(*conv, reader, out);
  try {
    read_records(*conv, reader, record_in_hand, out, err);
    ADD_FAILURE() << "no runtime failure";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(std::string(failure.what()).substr(0, 14), "input line 5: ");
  }
}

}  // namespace
}  // namespace obrantis

namespace obrantis {
namespace {

// Records that were tallied but may not say what their writer meant: one
// warning of each kind, after the stage, naming the first line (and
// period) and counting the records; records that fit say nothing.
TEST(RecordNotes, WarnOncePerKindWithTheFirstLineAndACount) {
  const struct {
    const char* name;
    int nyrs;
    const char* layout;
    const char* lines;
    const char* warnings;
  } cases[] = {
      {"fits", 5, "(5I1,1X,I4)", "11000    2\n01100\n10101    1\n\n", ""},
      {"cut after the first code", 5, "(5I1,1X,I4)", "11000    2\n1\n0110\n10101    1\n",
       "input line 2: 2 records end before the fields of their codes (this line before the field of period 2): "
       "those codes were read from blanks as 0, not caught; check that the records were not cut\n"},
      {"cut, codes two columns wide", 3, "(3I2,I3)", "010101  4\n0101\n",
       "input line 2: 1 record ends before the fields of its codes (this line before the field of period 3): "
       "those codes were read from blanks as 0, not caught; check that the records were not cut\n"},
      {"written 0 as the frequency", 5, "(5I1,1X,I4)", "11000    0\n01100    1\n10100   -0\n",
       "input line 1: 2 records hold a written 0 as their number of animals, which counts as one animal; a record "
       "with no animals must be left out, so a column of group counts cannot choose a group\n"},
      {"blank frequencies are no written 0", 5, "(5I1,1X,I4)", "11000\n01100     \n10100    1\n", ""},
      {"codes above 2 beside 2", 5, "(5I1,I4)", "12000   1\n01000   1\n13300   1\n00400   1\n",
       "input line 3, period 2: code 3 beside code 2 (first at input line 1, period 2): 2 records hold codes "
       "above 2, which look like site or state codes; code 2 counts as a loss (not released), so recode such "
       "codes to 1 first\n"},
      {"codes above 2 without any 2", 5, "(5I1,I4)", "13000   1\n01400   1\n", ""},
      {"codes above 2 in two-column fields", 3, "(3I2,I3)", " 2 0 0  1\n 012 0  1\n",
       "input line 2, period 2: code 12 beside code 2 (first at input line 1, period 1): 1 record holds codes "
       "above 2, which look like site or state codes; code 2 counts as a loss (not released), so recode such "
       "codes to 1 first\n"},
  };
  // In the cut case both 1 and 0110 end before a code field, the first before period 2's, giving a
  // count of 2. A blank frequency is no written 0, while -0 is one. The note on codes above 2
  // comes only when a 2 appears too; it names the first code above 2 and the first 2, each by line
  // and period.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordRun run(c.nyrs, c.layout, c.lines);
    std::string expected;
    std::istringstream lines(c.warnings);
    // Each expected line gains the "obrantis: warning: " prefix the stage writes before every
    // note.
    for (std::string line; std::getline(lines, line);) expected += "obrantis: warning: " + line + "\n";
    EXPECT_EQ(run.err.str(), expected);
    EXPECT_EQ(run.end, RecordStageEnd::tallied);
  }
}

// The format-error stop tells none of them: the run ends there.
TEST(RecordNotes, FormatErrorStopTellsNone) {
  // Record 1 holds a written 0 and record 2 is cut, yet neither is noted, because record 3's x
  // stops the stage first.
  RecordRun run(5, "(5I1,1X,I4)", "11000    0\n1\nx\n");
  EXPECT_EQ(run.end, RecordStageEnd::format_error);
  EXPECT_EQ(run.err.str(), "");
}

}  // namespace
}  // namespace obrantis
