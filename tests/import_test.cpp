// obrantis import as a command: every published file of the real data
// imports with the options the README shows and converts to the tables of
// the hand-made input of the same animals; the options, usage errors and
// failures of the command line.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/import_command.h"
#include "tests/scratch.h"

namespace obrantis {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;

// The real-data folder lies beside the project; the test that needs its raw files skips when they
// are absent.
const fs::path kRealData = fs::path(OBRANTIS_SOURCE_DIR) / ".." / "shared" / "realdata";

// Status, standard output and standard error of one command run, captured as text.
struct Imported {
  int status = -1;
  std::string out;
  std::string err;
};

// The first argument is the subcommand itself, as run_command receives it; "." is passed as the
// folder. The default empty input serves calls that read a named file.
Imported import_command(const std::vector<std::string_view>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  Imported result;
  result.status = run_command(args, false, in, out, err, ".");
  result.out = out.str();
  result.err = err.str();
  return result;
}

/// The model script and the work file of a conversion, without their first line (the title).
std::string tables_of(const std::string& input) {
  ScratchDir dir;
  const auto run = testing::convert(input, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const auto without_title = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
  return without_title(read_file(dir / kModelScriptName).value_or("\n")) +
         without_title(read_file(dir / kWorkFileName).value_or("\n"));
}

TEST(ImportCommand, PublishedFilesConvertToTheTablesOfTheHandMadeInputs) {
  if (!fs::exists(kRealData / "raw")) GTEST_SKIP() << "no real data beside the project";
  struct Case {
    const char* raw;
    std::vector<std::string_view> options;
    const char* same_as;
  };
  // ed.inp is checked three ways: pooled, and as group 1 and group 2, using both spellings of an
  // option value. geese.txt appears both as a raw file and as the hand-made input.
  const std::vector<Case> cases = {
      {"ed.inp", {"--pool"}, "dipper.txt"},
      {"ed.inp", {"--group", "1"}, "dipper_male.txt"},
      {"ed.inp", {"--group=2"}, "dipper_female.txt"},
      {"geese.inp", {"--codes", "2-3=1"}, "geese.txt"},
      {"geese.txt", {"--count", "7", "--codes", "2-3=1"}, "geese.txt"},
      {"microtusMCH_openCR.txt", {}, "voles_male.txt"},
      {"microtusFCH_openCR.txt", {}, "voles_female.txt"},
      {"MeadowVoles_wiqid_rd30.txt", {}, "voles_male30.txt"},
  };
  for (const auto& c : cases) {
    const std::string raw = (kRealData / "raw" / c.raw).string();
    // args holds string_views into raw and into the case's options, so both must stay alive until
    // the import has run.
    std::vector<std::string_view> args = {"import", raw};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Imported imported = import_command(args);
    ASSERT_EQ(imported.status, 0) << c.raw << ": " << imported.err;
    // Standard error opens with a line naming the raw file by the name given in the table, not by
    // its full path.
    EXPECT_TRUE(imported.err.starts_with("obrantis import: " + std::string(c.raw) + "\n")) << imported.err;
    const auto expected = read_file(kRealData / c.same_as);
    ASSERT_TRUE(expected);
    // Only the conversions are compared, because the imported text and the hand-made input need
    // not be the same bytes.
    EXPECT_EQ(tables_of(imported.out), tables_of(*expected)) << c.raw << " and " << c.same_as;
  }
}

TEST(ImportCommand, ReadsStandardInputAndWritesTheSummaryApart) {
  // Each history gets four one-column codes, a blank and a count right-aligned in four columns:
  // "1101 2" becomes "1101    2". The summary goes to standard error, so standard output holds
  // nothing but the converter's input.
  const Imported result = import_command({"import", "-", "--title", "Pond"}, "1101 2\n0110 1\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "TITLE Pond\nFORMAT (4I1,1X,I4)\nPERIODS=4\n1101    2\n0110    1\n");
  EXPECT_TRUE(result.err.starts_with("obrantis import: summary\n  shape:      history strings")) << result.err;
  EXPECT_NE(tables_of(result.out), "");
}

/// Sixty "é", two bytes each in UTF-8.
const std::string kSixtyAccents = [] {
  // Sixty characters but 120 bytes, more than the 114 bytes the expected message says the
  // converter keeps for a title.
  std::string title;
  for (int k = 0; k < 60; ++k) title += "\xC3\xA9";
  return title;
}();

TEST(ImportCommand, UsageErrorsAndFailuresGiveOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string_view> args;
    const char* err;
  };
  const std::vector<Case> cases = {
      {{"import"}, "obrantis: import: no FILE given (- reads standard input); see 'obrantis import --help'\n"},
      {{"import", "-", "--colour"}, "obrantis: import: unknown option '--colour'; see 'obrantis import --help'\n"},
      {{"import", "-", "--group"}, "obrantis: import: the option --group needs a value; see 'obrantis import --help'\n"},
      {{"import", "-", "--pool", "--pool"}, "obrantis: import: the option --pool is given twice; see 'obrantis import --help'\n"},
      {{"import", "a", "b"}, "obrantis: import: one FILE only, not also 'b'; see 'obrantis import --help'\n"},
      {{"import", "-", "--shape", "csv"}, "obrantis: import: --shape csv: write histories, table or codes; see 'obrantis import --help'\n"},
      {{"import", "-", "--codes", "2=maybe"}, "obrantis: import: --codes: the entry \"2=maybe\""},
      {{"import", "/nonexistent/histories.inp"}, "obrantis: import: cannot open /nonexistent/histories.inp"},
      {{"import", "-"}, "obrantis: import: standard input: line 2, column 1: a history of 3 codes"},
      // Interval lengths the model script would not hold as given, and a title counted in characters.
      {{"import", "-", "--intervals", "0.000000000000000000000000000000000000000000000001,1,1"},
       "obrantis: import: --intervals: interval 1 is \"0.000000000000000000000000000000000000000000000001\"; write "
       "each length as a number from 0.0001 to 999.9999 with at most four decimals"},
      {{"import", "-", "--intervals", "1,0.00004,1"}, "obrantis: import: --intervals: interval 2 is \"0.00004\"; write"},
      {{"import", "-", "--intervals", "1,1,1000"}, "obrantis: import: --intervals: interval 3 is \"1000\"; write"},
      {{"import", "-", "--intervals", "1e39,1,1"}, "obrantis: import: --intervals: interval 1 is \"1e39\"; write"},
      {{"import", "-", "--intervals", "1,2.12345,1"}, "obrantis: import: --intervals: interval 2 is \"2.12345\"; write"},
      {{"import", "-", "--title", kSixtyAccents},
       "obrantis: import: --title: the title has 60 characters, 120 bytes in UTF-8; the converter keeps 114 bytes\n"},
  };
  for (const auto& c : cases) {
    const Imported result = import_command(c.args, "1101 1\n110 1\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    // The only line feed is the last character, so each failure is exactly one line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
}

TEST(ImportCommand, IntervalLengthsReachTheModelScriptAsGiven) {
  ScratchDir dir;
  const Imported imported =
      import_command({"import", "-", "--intervals", "0.0001,999.9999,02.50"}, "1101 3\n0110 2\n1011 1\n");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("\nINTERVALS=0.0001,999.9999,2.5\n"), std::string::npos) << imported.out;
  EXPECT_EQ(testing::convert(imported.out, dir.path()).status, 0);
  EXPECT_NE(read_file(dir / kModelScriptName).value_or("").find("INTERVALS=\n   0.0001 999.9999   2.5000\n;\n"),
            std::string::npos);
}

/// The records of an imported input file: every line after PERIODS (and INTERVALS).
std::string records_of(const std::string& input) {
  std::string records;
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t end = input.find('\n', at);
    const std::string line = input.substr(at, end - at);
    at = end == std::string::npos ? input.size() : end + 1;
    if (!line.empty() && (line[0] == '0' || line[0] == '1')) records += line + "\n";
  }
  return records;
}

// Files in the shapes users keep that once gave plausible wrong tables with status 0: each now
// gives the right tables, or stops with a message that names the choices; and the answer that
// the message offers for the file's real reading gives the right tables.
TEST(ImportCommand, IntervalLengthsFromTheOccasionsStopWhereTheModelScriptCannotHoldThem) {
  // Occasions 1, 1001 and 2001 are 1000 apart, past 999.9999, so deriving interval lengths from
  // them must stop with status 2 and write nothing.
  const std::string captures = "id,occasion\na,1\na,1001\nb,1001\nb,2001\nc,1\n";
  const Imported derived = import_command({"import", "-", "--id", "id", "--occasion", "occasion"}, captures);
  EXPECT_EQ(derived.status, 2);
  EXPECT_EQ(derived.out, "");
  EXPECT_NE(derived.err.find("the intervals between the occasions: the interval length \"1000\": the model script "
                             "holds interval lengths from 0.0001 to 999.9999"),
            std::string::npos)
      << derived.err;
  // Giving the two lengths for the three occasions explicitly lets the same file import, and they
  // reach the input as given.
  const Imported given =
      import_command({"import", "-", "--id", "id", "--occasion", "occasion", "--intervals", "2.5,2.5"}, captures);
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_NE(given.out.find("\nINTERVALS=2.5,2.5\n"), std::string::npos) << given.out;
}

TEST(ImportCommand, TrapsGiveTheRightTablesOrStopWithTheChoices) {
  struct Trap {
    const char* name;
    const char* file;
    std::vector<std::string_view> options;
    const char* says;  ///< a piece of the summary (status 0) or of the message (status 2)
    std::vector<std::string_view> answer;  ///< for a stop: the options that read it right (in place of `options`)
    const char* records;  ///< the right records
  };
  // The expected records list histories in descending order, not in file order: 0110, 0101, 1100
  // come out as 1100, 0110, 0101. In the freq row, --codes 2=lost turns 1021 with count 10 into
  // 1011 with -10; the negative count marks the lost animals.
  const std::vector<Trap> traps = {
      {"an ID column of numbers beside the history column", "id,ch\n17,0110\n18,0101\n19,1100\n", {},
       "not read: id (1)", {}, "1100    1\n0110    1\n0101    1\n"},
      {"a sex column of 0 and 1 beside the history column", "ch,sex\n0110,0\n0101,1\n1100,0\n", {},
       "counts:     none, one animal per row", {}, "1100    1\n0110    1\n0101    1\n"},
      {"a count column named freq after the histories", "ch,freq\n1021,10\n1120,11\n1111,10\n", {"--codes", "2=lost"},
       "count freq (2, inferred: its name)", {}, "1111   10\n1110  -11\n1011  -10\n"},
      {"tags of one length beside the period columns",
       "tag,s1,s2,s3,s4\n982000123456781,1,0,1,1\n982000123456782,0,1,1,0\n982000123456783,1,1,0,1\n", {},
       "--history tag or --history 2-5", {"--history", "2-5"}, "1101    1\n1011    1\n0110    1\n"},
      {"the README's survey without --history", "id;1998;1999;2000;2001;site\n17;1;0;1;1;north\n18;0;1;1;0;south\n"
       "19;1;0;1;1;north\n", {}, "--history id or --history 2-5", {"--history", "2-5"}, "1011    2\n0110    1\n"},
      {"a sex column of 0 and 1 after the year columns", "id;1998;1999;2000;2001;sex\n17;1;0;1;1;0\n18;0;1;1;0;1\n"
       "19;1;0;1;1;1\n", {}, "--history 2-6 or --history 2-5", {"--history", "2-5"}, "1011    2\n0110    1\n"},
      {"section columns of numbers and NA around the samples", "id,section_a,s1,s2,section_b\nA,3,1,0,NA\n"
       "B,NA,0,1,5\nC,0,1,1,2\n", {}, "--history 2-5 or --history 3-4", {"--history", "3-4"},
       "11    1\n10    1\n01    1\n"},
      {"band, sex and age codes written by R beside ch", "\"\",\"band\",\"sex\",\"age\",\"ch\"\n\"1\",975510252,1,2,\"0110\"\n"
       "\"2\",975510253,2,1,\"0101\"\n\"3\",975510254,1,1,\"1100\"\n", {}, "counts:     none, one animal per row", {},
       "1100    1\n0110    1\n0101    1\n"},
      {"a group column asked by its name alone", "ch,sex\n0110,F\n0101,M\n1100,F\n", {"--group", "sex"},
       "--group sex=F or --group sex=M", {"--group", "sex=F"}, "1100    1\n0110    1\n"},
      {"a quoted comment holding commas and a line end", "ch,freq,comment\n0110,2,\"caught, then released\"\n"
       "1100,1,\"first\nseen at dawn\"\n0101,1,plain\n", {}, "not read: comment (3)", {},
       "1100    1\n0110    2\n0101    1\n"},
      {"a count column after codes per period", "1 0 1 158\n0 1 1 352\n1 1 0 27\n", {},
       "name it with --count 4", {"--count", "4"}, "110   27\n101  158\n011  352\n"},
      {"a table of one column", "\"ch\"\n\"0110\"\n\"0101\"\n\"0110\"\n", {}, "a table (one column)", {},
       "0110    2\n0101    1\n"},
  };
  for (const auto& trap : traps) {
    std::vector<std::string_view> args = {"import", "-"};
    args.insert(args.end(), trap.options.begin(), trap.options.end());
    // says is looked for in standard error whether the run succeeds or stops: in the summary on
    // success, in the message on a stop.
    const Imported imported = import_command(args, trap.file);
    EXPECT_NE(imported.err.find(trap.says), std::string::npos) << trap.name << ":\n" << imported.err;
    if (trap.answer.empty()) {
      EXPECT_EQ(imported.status, 0) << trap.name;
      EXPECT_EQ(records_of(imported.out), trap.records) << trap.name;
      continue;
    }
    EXPECT_EQ(imported.status, 2) << trap.name;
    EXPECT_EQ(imported.out, "") << trap.name;
    // The arguments are rebuilt from scratch, so the answer replaces the first options rather than
    // adding to them.
    args = {"import", "-"};
    args.insert(args.end(), trap.answer.begin(), trap.answer.end());
    const Imported answered = import_command(args, trap.file);
    EXPECT_EQ(answered.status, 0) << trap.name << ":\n" << answered.err;
    EXPECT_EQ(records_of(answered.out), trap.records) << trap.name;
  }
}

// A file of one row per capture as a field team keeps it: rings, dates written day first, a dead flag,
// a sex column and quoted notes; the weeks of the captures are the periods.
TEST(ImportCommand, OneRowPerCaptureWithDatesAndADeadFlag) {
  ScratchDir dir;
  const fs::path file = dir / "captures.csv";
  testing::write_file(file,
                      "ring,date,dead,sex,note\n"
                      "K101,21/04/2021,no,F,\"first, netted\"\n"
                      "K102,21/04/2021,no,M,\n"
                      "K101,05/05/2021,no,F,\n"
                      "K103,07/05/2021,no,F,\n"
                      "K102,12/05/2021,yes,M,\"died\nin the net\"\n"
                      "K101,02/06/2021,no,F,\n"
                      "K103,02/06/2021,no,F,\n"
                      "NA,02/06/2021,no,,unreadable ring\n");
  const std::string path = file.string();
  // With --occasion-by week each capture falls in its Monday-to-Sunday week. 21/04/2021 can only
  // be day-first, because no month is 21.
  const Imported imported = import_command({"import", path, "--id", "ring", "--occasion", "date", "--lost", "dead=yes",
                                            "--occasion-by", "week", "--title", "Netted"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The weeks used are those of 19 April, 3 May, 10 May and 31 May 2021, so the intervals are 2, 1
  // and 3 weeks. K101 (weeks 1, 2 and 4) gives 1101. K102 (weeks 1 and 3, dead) gives 1010 with
  // count -1. K103 (weeks 2 and 4) gives 0101. The NA row is left out.
  EXPECT_EQ(imported.out, "TITLE Netted\nFORMAT (4I1,1X,I4)\nPERIODS=4\nINTERVALS=2,1,3\n1101    1\n1010   -1\n0101    1\n");
  for (const auto* part : {"one row per capture, occasions week of Monday 2021-04-19 to week of Monday 2021-05-31 by "
                           "calendar week (Monday to Sunday), dates day/month/year (inferred: 21/04/2021 on line 2",
                           "  columns:    id ring (1, given); occasion date (2, given: dates); lost dead (3, given: "
                           "value \"yes\"); not read: sex (4), note (5)\n",
                           "  intervals:  2,1,3 (from the occasions)\n",
                           "  left out:   1 line without an ID (empty or NA)\n",
                           "  animals:    3, 1 of them lost\n"}) {
    EXPECT_NE(imported.err.find(part), std::string::npos) << part << "\n" << imported.err;
  }
  EXPECT_NE(tables_of(imported.out), "");

  // Dates that read both ways stop with the two orders; either answer imports.
  testing::write_file(file, "ring,date\nK101,05/04/2021\nK102,06/04/2021\nK101,06/04/2021\n");
  const Imported asked = import_command({"import", path, "--id", "ring", "--occasion", "date"});
  EXPECT_EQ(asked.status, 2);
  EXPECT_NE(asked.err.find("; say how the dates are written with --date-order mdy or --date-order dmy\n"),
            std::string::npos) << asked.err;
  const Imported answered =
      import_command({"import", path, "--id", "ring", "--occasion", "date", "--date-order", "dmy", "--title", "t"});
  EXPECT_EQ(answered.status, 0) << answered.err;
  // Read day-first, the two dates are a day apart: two periods and an interval of 1. K101, seen on
  // both, gives 11; K102, seen only on the second, gives 01.
  EXPECT_EQ(answered.out, "TITLE t\nFORMAT (2I1,1X,I4)\nPERIODS=2\nINTERVALS=1\n11    1\n01    1\n");
}

TEST(ImportCommand, HelpShowsEveryOption) {
  const Imported result = import_command({"import", "--help"});
  EXPECT_EQ(result.status, 0);
  // The help text must be exactly kImportUsage and must name every option; --help alone must point
  // the user to the import help.
  EXPECT_EQ(result.out, kImportUsage);
  for (const auto* option : {"--group", "--pool", "--codes", "--shape", "--history", "--count", "--counts", "--id",
                             "--occasion", "--occasion-by", "--date-order", "--lost", "--title", "--intervals"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(import_command({"--help"}).out.find("obrantis import --help"), std::string::npos);
}

}  // namespace
}  // namespace obrantis
