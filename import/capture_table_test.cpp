// Tables of one row per capture: small files, each with the histories and
// intervals it gives or the failure it stops with; the dates read by hand.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "import/import.h"
#include "import/occasions.h"

namespace obrantis {
namespace {

// Builds the options for one table with the given ID and occasion columns, and the title "t" that
// every written file here starts with; each extra pair sets the option its name matches, a name
// not matched is ignored, and a name given twice keeps its last value.
ImportOptions captures(std::string id, std::string occasion, std::initializer_list<std::pair<std::string_view, std::string>> more = {}) {
  ImportOptions o;
  o.id = std::move(id);
  o.occasion = std::move(occasion);
  o.title = "t";
  for (const auto& [name, value] : more) {
    if (name == "lost") o.lost = value;
    if (name == "group") o.group = value;
    if (name == "by") o.occasion_by = value;
    if (name == "order") o.date_order = value;
    if (name == "intervals") o.intervals = value;
    if (name == "count") o.count = value;
  }
  return o;
}

// One table, the options it is read with, and the file it must give.
struct Case {
  const char* name;
  std::string input;
  ImportOptions options;
  std::string written;  ///< the file after its TITLE line
};

// For the first case, occasions 1, 2 and 4 give three periods and intervals 2-1=1 and 4-2=2, and
// each line of the written file is one history with its count in I4; A at 1 and 2 is 110, B at 1
// and 4 is 101, and C at 4 is 001. In the ISO case, A's flagged row at 2021-07-02 turns its count
// to -1, and the NA row's 2021-07-09 adds no occasion, so there are still three periods.
TEST(CaptureTable, MakesOneHistoryPerAnimalOverTheOccasionsOfTheFile) {
  const std::vector<Case> cases = {
      {"occasion numbers; a number never used is a longer interval", "id,occ\nA,1\nB,1\nA,2\nC,4\nB,4\n",
       captures("id", "occ"), "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,2\n110    1\n101    1\n001    1\n"},
      {"columns by number, intervals given", "id,occ\nA,1\nB,1\nA,2\nC,4\nB,4\n",
       captures("1", "2", {{"intervals", "1,1"}}), "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,1\n110    1\n101    1\n001    1\n"},
      {"ISO dates; two rows in one occasion, one flagged, are one loss; rows without an ID left out",
       "id,date,dead\nA,2021-07-01,0\nB,2021-07-01,0\nA,2021-07-02,0\nA,2021-07-02,1\nB,2021-07-05,0\nNA,2021-07-09,0\n"
       ",bad,0\n",
       captures("id", "date", {{"lost", "dead=1"}}), "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,3\n110   -1\n101    1\n"},
      {"calendar weeks from Monday to Sunday", "id;date\nA;2021-07-05\nA;2021-07-11\nB;2021-07-12\nA;2021-07-26\n",
       captures("id", "date", {{"by", "week"}}), "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,2\n101    1\n010    1\n"},
      {"calendar months", "id,date\nA,2021-01-31\nA,2021-03-01\nB,2021-02-28\n", captures("id", "date", {{"by", "month"}}),
       "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,1\n101    1\n010    1\n"},
      {"years, across a new year", "id,date\nA,2019-12-31\nB,2020-01-01\nA,2022-06-01\n",
       captures("id", "date", {{"by", "year"}}), "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,2\n101    1\n010    1\n"},
      {"day/month/year settled by a day above 12 after dates that fit both",
       "id,date\nA,1/7/2021\nB,21/7/2021\nA,2/7/2021\n", captures("id", "date"),
       "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,19\n110    1\n001    1\n"},
      {"month/day/year settled by a day above 12", "id,date\nA,7/1/2021\nA,7/21/2021\nB,7/2/2021\n",
       captures("id", "date"), "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,19\n101    1\n010    1\n"},
      {"the order given", "id,date\nA,1/7/2021\nB,2/7/2021\nB,1/8/2021\n", captures("id", "date", {{"order", "dmy"}}),
       "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,30\n100    1\n011    1\n"},
      {"dates that read alike in both orders need no order", "id,date\nA,1/1/2021\nB,2/2/2021\n",
       captures("id", "date"), "FORMAT (2I1,1X,I4)\nPERIODS=2\nINTERVALS=32\n10    1\n01    1\n"},
      {"quoted cells with commas, quotes and a line end",
       "\"id\",\"occasion\",\"note\"\n\"A, 1\",1,\"said \"\"hi\"\"\"\n\"B\",2,\"two\nlines\"\n\"A, 1\",2,x\n",
       captures("id", "occasion"), "FORMAT (2I1,1X,I4)\nPERIODS=2\nINTERVALS=1\n11    1\n01    1\n"},
      {"a group's animals over the occasions of every group", "id,occ,sex\nA,1,F\nB,2,M\nC,3,F\nA,3,F\n",
       captures("id", "occ", {{"group", "sex=F"}}), "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,1\n101    1\n001    1\n"},
      {"IDs longer than an entry holds, told apart past their first bytes",
       "id,occ\nring-000000000001,1\nring-000000000002,2\nring-000000000001,3\n", captures("id", "occ"),
       "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,1\n101    1\n010    1\n"},
      {"IDs longer than a row kept waiting holds", "id,occ\n" + std::string(60, 'x') + "1,1\n" + std::string(60, 'x') +
       "2,2\n" + std::string(60, 'x') + "1,3\n", captures("id", "occ"),
       "FORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,1\n101    1\n010    1\n"},
  };
  // In the week case, 2021-07-05 and 2021-07-11 fall in one Monday-to-Sunday week, 07-12 in the
  // next and 07-26 two weeks on, giving intervals 1,2. In the group case, the occasions come from
  // every row but only F animals are written: A at 1 and 3 is 101, and C at 3 is 001.
  for (const auto& c : cases) {
    const ImportResult result = import_histories(c.input, c.options);
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.failure;
    EXPECT_EQ(result.input_file, "TITLE t\n" + c.written) << c.name;
  }
}

// 5,000 animals take the table of animals through several doublings, while every date keeps both
// slash readings open until the final row.
TEST(CaptureTable, ManyAnimalsAndSlashDatesSettledLate) {
  // Past the first sizes of the table of animals, with both readings of the dates kept until the last row.
  std::string input = "id,date\n";
  // Since 3 and 5 share no factor, a%3 and a%5 together run through all 15 pairs, and every first
  // and second field is at most 5, so each date reads either way.
  for (int a = 0; a < 5000; ++a) {
    input += "animal" + std::to_string(a) + "," + std::to_string(1 + a % 3) + "/" + std::to_string(1 + a % 5) + "/2020\n";
  }
  // animal7 is already in the table, so this row adds a capture but no animal; its 25 is the first
  // field above 12, which settles day/month/year only now.
  input += "animal7,25/1/2020\n";
  const ImportResult result = import_histories(input, captures("id", "date"));
  ASSERT_EQ(result.status, 0) << result.failure;
  // 5,000 animals, not 5,001, because the last row's ID was seen before.
  EXPECT_NE(result.summary.find("animals:    5,000, 0 of them lost"), std::string::npos) << result.summary;
  EXPECT_NE(result.summary.find("dates day/month/year (inferred: 25/1/2020 on line"), std::string::npos) << result.summary;
  // Days 1-3 of months 1-5, and 25 January.
  EXPECT_NE(result.input_file.find("PERIODS=16\n"), std::string::npos) << result.input_file;
}

// Checks the whole summary of a small table with a lost column and a column not named by any
// option.
TEST(CaptureTable, SummaryStatesTheColumnsTheOccasionsAndTheIntervals) {
  // Worked numbers: A is caught at 07-01 and 07-02 and is lost there, so it is 110; B is caught at
  // 07-01 and 07-05, so it is 101. That gives four caught cells and two not caught, and intervals
  // 1 and 3. The NA row counts among the 5 captures read but is then left out.
  const ImportResult result = import_histories(
      "id,date,dead,mass\nA,2021-07-01,no,20\nB,2021-07-01,no,21\nA,2021-07-02,yes,19\nB,2021-07-05,no,22\nNA,2021-07-05,no,\n",
      captures("id", "date", {{"lost", "dead=yes"}}));
  ASSERT_EQ(result.status, 0) << result.failure;
  EXPECT_EQ(result.summary,
            "obrantis import: summary\n"
            "  shape:      a table (comma-separated), one row per capture, occasions 2021-07-01 to 2021-07-05 by day, UTF-8\n"
            "  columns:    id id (1, given); occasion date (2, given: dates); lost dead (3, given: value \"yes\"); "
            "not read: mass (4)\n"
            "  periods:    3\n"
            "  intervals:  1,3 (from the occasions)\n"
            "  lines:      6 lines read: 5 captures, 1 header row, 0 comment lines and 0 blank lines skipped\n"
            "  counts:     none, one animal per ID\n"
            "  codes:      0 not caught (2), 1 caught (4)\n"
            "  left out:   1 line without an ID (empty or NA)\n"
            "  animals:    2, 1 of them lost\n"
            "  written:    2 distinct histories, 1 loss record\n");
  // No --intervals were given, so the intervals come from the occasions and are kept as text.
  EXPECT_TRUE(result.reading.intervals_derived);
  EXPECT_EQ(result.reading.intervals, (std::vector<std::string>{"1", "3"}));
}

// Reads the same kind of capture table from columns held in memory instead of text.
TEST(CaptureTable, ReadsColumnsInMemory) {
  const std::vector<std::string_view> ids = {"A", "B", "NA", "A"};
  const std::vector<std::string_view> dates = {"2021-07-01", "2021-07-08", "2021-07-09", "2021-07-15"};
  const std::vector<std::string_view> sex = {"F", "F", "M", "F"};
  const std::vector<ImportColumn> columns = {{"id", ids, false}, {"date", dates, false}, {"sex", sex, false}};
  // By week, 2021-07-01 falls in the week of Monday 06-28, 07-08 in that of 07-05, and 07-15 in
  // that of 07-12. The NA row on 07-09 is dropped, which leaves three weeks with intervals 1,1: A
  // is 101 and B is 010.
  ImportOptions options = captures("id", "date", {{"by", "week"}, {"group", "sex=F"}});
  // With this name set, the summary counts left-out entries as rows instead of lines, as the check
  // below expects.
  options.names.row = "row";
  const ImportResult result = import_columns(columns, options);
  ASSERT_EQ(result.status, 0) << result.failure;
  EXPECT_EQ(result.input_file, "TITLE t\nFORMAT (3I1,1X,I4)\nPERIODS=3\nINTERVALS=1,1\n101    1\n010    1\n");
  EXPECT_NE(result.summary.find("groups:     sex: \"F\" 2 animals (\"F\" chosen)"), std::string::npos) << result.summary;
  EXPECT_NE(result.summary.find("1 row without an ID"), std::string::npos) << result.summary;
}

// Each table must stop with status 2 and a message naming its fault, and must offer a choice only
// where one is listed.
TEST(CaptureTable, StopsWithTheFaultOrTheChoice) {
  // 10,100 distinct numbers go past 10,000, above which the message no longer states the exact
  // count.
  std::string endless_numbers = "id,occ\n";
  for (int k = 0; k < 10100; ++k) endless_numbers += "A," + std::to_string(k) + "\n";
  std::string many_numbers = "id,occ\n";
  std::string many_days = "id,date\n";
  // many_numbers holds 0, 2, ..., 120, which is 61 distinct numbers. many_days holds 1 to 31
  // January and 1 to 30 March, which is 61 days, one more than the 60 periods allowed.
  for (int k = 0; k < 61; ++k) {
    many_numbers += "A," + std::to_string(k * 2) + "\n";
    const int day = k < 31 ? k + 1 : k - 30;
    many_days += std::string("A,2021-") + (k < 31 ? "01-" : "03-") + (day < 10 ? "0" : "") + std::to_string(day) + "\n";
  }
  // One table that must fail, a piece of the failure text it must contain, and the kind of choice
  // offered, if any.
  struct Failure {
    const char* name;
    std::string input;
    ImportOptions options;
    std::string message;  ///< a part of the failure
    std::optional<ChoiceKind> choice = std::nullopt;
  };
  const std::vector<Failure> failures = {
      {"slash dates that fit both orders", "id,date\nA,1/7/2021\nB,2/7/2021\n", captures("id", "date"),
       "the two differ: 1/7/2021 (line 2) is 7 January 2021 or 1 July 2021",
       ChoiceKind::date_order},
      {"a capture after a loss", "id,occ,dead\nB,1,no\nA,1,yes\nA,3,no\n", captures("id", "occ", {{"lost", "dead=yes"}}),
       "an animal not released cannot be caught again: \"A\" was not released at 1 and is caught again at 3"},
      {"an animal with two levels of the group", "id,occ,sex\nA,1,F\nA,2,M\nB,1,F\nC,1,F\nC,2,\n",
       captures("id", "occ", {{"group", "sex=F"}}),
       "column sex (3) must hold one level for each animal, and 2 animals have rows with different levels: \"A\": "
       "\"F\" \"M\"; \"C\": \"F\" \"\""},
      {"more occasion numbers than periods", many_numbers, captures("id", "occ"),
       "column occ (2) holds 61 distinct occasions, and the converter takes at most 60 periods"},
      {"an occasion on every row", endless_numbers, captures("id", "occ"),
       "column occ (2) holds more than 10,000 distinct occasions, and the converter takes at most 60 periods; number "
       "fewer occasions"},
      {"more days than periods", many_days, captures("id", "date"),
       "holds 61 distinct occasions (days), and the converter takes at most 60 periods; put the dates into fewer "
       "occasions with --occasion-by week"},
      {"no such date", "id,date\nA,2021-02-29\n", captures("id", "date"),
       "line 2, column date (2): an occasion was expected: a whole number, or a date such as 2021-07-21, 7/21/2021 or "
       "21/7/2021, not \"2021-02-29\""},
      {"a date among occasion numbers", "id,occ\nA,1\nB,2021-01-01\n", captures("id", "occ"),
       "line 3, column occ (2): an occasion number, as in the rows before, was expected"},
      {"a date that does not fit the order given", "id,date\nA,1/7/2021\nB,21/7/2021\n",
       captures("id", "date", {{"order", "mdy"}}),
       "line 3, column date (2): a date written month/day/year (given) was expected, not \"21/7/2021\""},
      {"a date that fits neither order", "id,date\nA,13/13/2021\n", captures("id", "date"),
       "a date (month/day/year or day/month/year) was expected, not \"13/13/2021\""},
      {"occasion numbers put into weeks", "id,occ\nA,1\n", captures("id", "occ", {{"by", "week"}}),
       "--occasion-by week puts dates into occasions"},
      {"the occasion's column missing", "id,occ\nA,1\n", captures("id", ""),
       "which column holds the occasion (a whole number or a date)? The columns left are occ (2)",
       ChoiceKind::capture_columns},
      {"a count column", "id,occ\nA,1\n", captures("id", "occ", {{"count", "2"}}), "there is no count column"},
      {"a level no animal has", "id,occ,sex\nA,1,F\nB,1,M\n", captures("id", "occ", {{"group", "sex=f"}}),
       "no animal has \"f\" in column sex (3); it holds \"F\" 1, \"M\" 1 animals", ChoiceKind::group_level},
      {"no such column", "id,occ\nA,1\n", captures("animal", "occ"), "--id animal: the table has no such column"},
      {"no row with an ID", "id,occ\nNA,1\n,2\n", captures("id", "occ"), "every row of the table lacks an animal's ID"},
  };
  // The choice's kind is compared only when both the result and the case have one; a choice on
  // just one side already fails the check above.
  for (const auto& f : failures) {
    const ImportResult result = import_histories(f.input, f.options);
    EXPECT_EQ(result.status, 2) << f.name;
    EXPECT_NE(result.failure.find(f.message), std::string::npos) << f.name << ": " << result.failure;
    EXPECT_EQ(result.choice.has_value(), f.choice.has_value()) << f.name;
    if (result.choice && f.choice) {
      EXPECT_EQ(result.choice->kind, *f.choice) << f.name;
    }
  }
}

// The candidates come in a fixed order, month/day/year first, and each label shows how the first
// ambiguous date reads.
TEST(CaptureTable, DateOrderChoiceOffersBothReadings) {
  const ImportResult result = import_histories("id,date\nA,1/7/2021\nB,2/7/2021\n", captures("id", "date"));
  ASSERT_TRUE(result.choice);
  ASSERT_EQ(result.choice->candidates.size(), 2U);
  EXPECT_EQ(result.choice->candidates[0].value, "mdy");
  EXPECT_EQ(result.choice->candidates[1].value, "dmy");
  EXPECT_EQ(result.choice->candidates[1].label, "day/month/year (1/7/2021 is 1 July 2021)");
}

// day_number counts days from 1970-01-01, so dates before it are negative, and date_key turns a
// date into the key of its day, week or month.
TEST(Occasions, ReadsDatesAndBinsThem) {
  using namespace import;
  EXPECT_EQ(day_number(1970, 1, 1), 0);
  EXPECT_EQ(day_number(2000, 3, 1) - day_number(2000, 2, 28), 2);  // a leap day
  EXPECT_EQ(day_number(1969, 12, 31), -1);
  // Monday 2021-07-19 to Sunday 2021-07-25 is one week; Monday 2021-07-26 the next.
  EXPECT_EQ(date_key(2021, 7, 19, OccasionBy::week), date_key(2021, 7, 25, OccasionBy::week));
  // Weeks run Monday to Sunday, and the keys of consecutive weeks differ by one.
  EXPECT_EQ(date_key(2021, 7, 26, OccasionBy::week), date_key(2021, 7, 25, OccasionBy::week) + 1);
  EXPECT_EQ(date_key_label(date_key(2021, 7, 21, OccasionBy::week), OccasionBy::week), "week of Monday 2021-07-19");
  // 1969-12-31 lies before day zero, yet its week still starts on the Monday before it,
  // 1969-12-29.
  EXPECT_EQ(date_key_label(date_key(1969, 12, 31, OccasionBy::week), OccasionBy::week), "week of Monday 1969-12-29");
  EXPECT_EQ(date_key_label(date_key(2021, 7, 21, OccasionBy::month), OccasionBy::month), "2021-07");
  EXPECT_EQ(date_key_label(day_number(2024, 2, 29), OccasionBy::day), "2024-02-29");
  // 1900 is divisible by 100 but not by 400, so it has no leap day; 2000 is divisible by 400, so
  // it does.
  EXPECT_FALSE(valid_date(1900, 2, 29));
  EXPECT_TRUE(valid_date(2000, 2, 29));

  struct Read {
    std::string_view cell;
    OccasionForm form;
  };
  // A two-digit year, a fraction, an empty cell, a lone sign, trailing text and month 13 are all
  // invalid, while a leading minus and single-digit ISO fields are accepted.
  for (const auto& [cell, form] : std::vector<Read>{{"12", OccasionForm::number}, {"-3", OccasionForm::number},
                                                    {"2021-7-1", OccasionForm::iso}, {"07/21/2021", OccasionForm::slash},
                                                    {"2021-07-21x", OccasionForm::invalid}, {"7/21/21", OccasionForm::invalid},
                                                    {"1.5", OccasionForm::invalid}, {"", OccasionForm::invalid},
                                                    {"-", OccasionForm::invalid}, {"2021-13-01", OccasionForm::invalid}}) {
    EXPECT_EQ(read_occasion(cell).form, form) << cell;
  }
}

}  // namespace
}  // namespace obrantis
