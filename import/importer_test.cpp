// Whole imports in memory: a table of the shapes read, each with the file it
// writes, and a table of the failures, each with what its message must say.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import.h"
#include "import/importer.h"

namespace obrantis {
namespace {

// Builds options from name and value pairs. An unknown name is ignored, "pool" sets pool whatever
// its value, and any shape other than "table" or "codes" reads as histories.
ImportOptions options(std::initializer_list<std::pair<std::string_view, std::string>> given) {
  ImportOptions o;
  for (const auto& [name, value] : given) {
    if (name == "group") o.group = value;
    if (name == "pool") o.pool = true;
    if (name == "codes") o.codes = value;
    if (name == "history") o.history = value;
    if (name == "count") o.count = value;
    if (name == "counts") o.counts = value;
    if (name == "title") o.title = value;
    if (name == "intervals") o.intervals = value;
    if (name == "source") o.source = value;
    if (name == "shape") o.shape = value == "table" ? ImportShape::table : value == "codes" ? ImportShape::codes
                                                                                              : ImportShape::histories;
  }
  return o;
}

// One case: the input, its options and the records expected after the header. The header defaults
// to the title t and four periods.
struct Shape {
  const char* name;
  std::string input;
  ImportOptions options;
  std::string records;  ///< the lines after the header
  // FORMAT (4I1,1X,I4) describes four one-digit codes, one blank, then a count four wide, as in
  // "1101    3".
  std::string header = "TITLE t\nFORMAT (4I1,1X,I4)\nPERIODS=4\n";
};

// Every shape must give the same records for the same animals. Across the cases, the expected
// records list distinct histories in descending order (1101, then 1100, then 0110) whatever order
// the input has, with a history's lost record after its released one.
TEST(Importer, ReadsEveryShapeIntoTheSameRecords) {
  // 1101 appears with counts 1 and 2, which are summed to 3; 1100 with -1 is one animal lost at
  // its last capture; 0110 holds 2.
  const std::string records = "1101    3\n1100   -1\n0110    2\n";
  // Traces: with --group 1, the line "1100 0 -1" has no animals and "0011 0 4" drops out. With
  // 2=lost,3-9=1, 1201 and 1102 become 1101 lost (-2), and 0330 becomes 0110. The lines "0000 5"
  // and "0110 0" are left out. In the period table, C's last code 2 gives "1101 -1". With the
  // column named history, 1101 sums 10 + 1 = 11.
  const std::vector<Shape> shapes = {
      {"histories, one count column, semicolons", "1101 1;\n0110 2 ;\n1100 -1;\n1101 2;\n", options({{"title", "t"}}),
       records},
      {"histories with comments and names, CR LF",
       "/* a study\r\n   over two lines */\r\n/* bird 1 */ 1101\t1\r\n0110 2\r\n\r\n1100 -1 ; /* lost */\r\n1101 2\r\n",
       options({{"title", "t"}}), records},
      {"histories, two count columns, one chosen", "1101 1 5;\n0110 2 0;\n1100 0 -1;\n1101 2 0;\n0011 0 4;\n",
       options({{"title", "t"}, {"group", "1"}}), "1101    3\n0110    2\n"},
      {"histories, two count columns pooled", "1101 1 0;\n0110 0 2;\n1100 -1 0;\n1101 0 2;\n",
       options({{"title", "t"}, {"pool", ""}}), records},
      {"histories, no count column, a DOS end of file", "1101\n0110\n0110\n\x1A", options({{"title", "t"}}), "1101    1\n0110    2\n"},
      {"histories, a lost code and multistate codes", "1201 1\n0330 2\n1102 1\n1101 2\n",
       options({{"title", "t"}, {"codes", "2=lost,3-9=1"}}), "1101    2\n1101   -2\n0110    2\n"},
      {"never caught and zero counts left out", "0000 5\n1101 3\n0110 0\n1100 -1\n0110 2\n", options({{"title", "t"}}),
       records},
      {"a table with a history column and a count column", "ch,freq\n1101,1\n0110,2\n1100,-1\n1101,2\n",
       options({{"title", "t"}}), records},
      {"R's write.csv output with row names and quotes",
       "\"\",\"ch\",\"freq\",\"sex\"\n\"1\",\"1101\",1,\"F\"\n\"2\",\"0110\",2,\"F\"\n\"3\",\"1100\",-1,\"M\"\n\"4\",\"1101\",2,\"M\"\n",
       options({{"title", "t"}}), records},
      {"a table, one group level", "ch;freq;sex\n1101;1;F\n0110;2;F\n1100;-1;M\n1101;2;M\n",
       options({{"title", "t"}, {"group", "sex=F"}}), "1101    1\n0110    2\n"},
      {"a tab-separated table, one row per animal, UTF-16", "",
       options({{"title", "t"}}), "1101    1\n0110    1\n"},
      {"a table whose history column is told by its name", "n,history,sex\n10,1101,male\n2,0110,female\n1,1101,male\n",
       options({{"title", "t"}}), "1101   11\n0110    2\n"},
      {"a table with one column per period", "id,t1,t2,t3,t4\nA,1,1,0,1\nB,0,1,1,0\nC,1,1,0,2\n",
       options({{"title", "t"}, {"codes", "2=lost"}}), "1101    1\n1101   -1\n0110    1\n"},
      {"a table with period columns named", "id,t1,t2,t3,t4,n\n7,1,1,0,1,3\n8,0,1,1,0,2\n",
       options({{"title", "t"}, {"history", "2-5"}, {"count", "n"}}), "1101    3\n0110    2\n"},
      {"codes per period with words after them", "1 1 0 1 male\n0;1;1;0 female adult\n1 1 0 1 male\n",
       options({{"title", "t"}}), "1101    2\n0110    1\n"},
      {"codes per period, a header row and a count column", "a b c d n\n1 1 0 1 3\n0 1 1 0 2\n1 1 0 0 -1\n",
       options({{"title", "t"}, {"count", "n"}}), records},
  };
  // Each case imports the whole input in memory and must succeed with exactly the header and the
  // expected records.
  for (const auto& shape : shapes) {
    std::string input = shape.input;
    // An empty input marks the UTF-16 case. The text follows the FF FE byte order mark, and each
    // ASCII character is followed by a zero byte, as UTF-16LE encodes ASCII.
    if (input.empty()) {
      // Excel's "Unicode text": UTF-16LE with its mark, tabs, CR LF.
      const std::string text = "ch\tsite\r\n1101\tx\r\n0110\ty\r\n";
      input = "\xFF\xFE";
      // The braces make a two-character string, c then a zero byte, rather than c copies of a zero
      // byte.
      for (const char c : text) input += std::string{c, '\0'};
    }
    const ImportResult result = import_histories(input, shape.options);
    EXPECT_EQ(result.status, 0) << shape.name << ": " << result.failure;
    EXPECT_EQ(result.input_file, shape.header + shape.records) << shape.name << "\n" << result.summary;
  }
}

// With no title given, the title falls back to the source's name, and INTERVALS follows PERIODS.
// With 60 periods, the 59 lengths continue on lines such as "INTERVALS( 23 )=", and no line may
// pass 120 characters.
TEST(Importer, TitleAndIntervalsHeadTheFile) {
  ImportOptions o = options({{"source", "pond.inp"}, {"intervals", "1,2.5,1"}});
  ImportResult result = import_histories("1101 2\n", o);
  EXPECT_EQ(result.input_file, "TITLE pond.inp\nFORMAT (4I1,1X,I4)\nPERIODS=4\nINTERVALS=1,2.5,1\n1101    2\n");
  // Sixty periods: the interval lengths go on over as many lines as they need.
  std::string history(60, '1');
  std::string lengths;
  for (int k = 0; k < 59; ++k) lengths += (k == 0 ? "" : ",") + std::string("1.25");
  // A count of 2147483647 widens the count field to I11, and with neither a source nor a title the
  // title is "imported capture histories".
  result = import_histories(history + " 2147483647\n", options({{"intervals", lengths}, {"group", "1"}}));
  ASSERT_EQ(result.status, 0) << result.failure;
  EXPECT_NE(result.input_file.find("TITLE imported capture histories\nFORMAT (60I1,1X,I11)\nPERIODS=60\nINTERVALS=1.25,"),
            std::string::npos) << result.input_file;
  EXPECT_NE(result.input_file.find("\nINTERVALS( 23 )=1.25,"), std::string::npos) << result.input_file;
  std::size_t start = 0;
  // Each line of the file, without its newline, must be at most 120 characters.
  while (start < result.input_file.size()) {
    const std::size_t end = result.input_file.find('\n', start);
    EXPECT_LE(end - start, 120u);
    start = end + 1;
  }
}

// The same input is fed in every block size from 1 byte up to one less than its length. CR LF
// pairs, comments and histories are thus cut at every point, and the input file and the summary
// must still match the whole-file import.
TEST(Importer, TheOutputIsTheSameInWhateverBlocksTheFileArrives) {
  // The input has a comment spanning two lines before a history, and no final newline.
  const std::string input = "/* c */\r\n1101 1 2;\r\n0110 2 0 ;\r\n/* a\r\n b */ 1100 -1 0;\r\n1101 2 1;";
  const ImportOptions o = options({{"pool", ""}});
  const ImportResult whole = import_histories(input, o);
  ASSERT_EQ(whole.status, 0) << whole.failure;
  for (std::size_t block = 1; block < input.size(); ++block) {
    Importer importer(o);
    for (std::size_t at = 0; at < input.size(); at += block) importer.feed(std::string_view(input).substr(at, block));
    const ImportResult result = importer.finish();
    EXPECT_EQ(result.input_file, whole.input_file) << block;
    EXPECT_EQ(result.summary, whole.summary) << block;
  }
}

// Trace: --group 2 takes the second column. The first three histories have 0 there, so they are
// the 3 lines left out, and 0000 is not counted as never caught. Only 0110 is kept, with 3
// animals. Column 1 sums 1 + 1 + 0 + 2 = 4 and column 2 sums 3. The 16 codes give 0 nine times, 1
// six times and 2 once.
TEST(Importer, SummarySaysWhatWasReadAndHow) {
  const ImportResult result = import_histories("/* x */\n\n1201 1 0;\n0000 1 0;\n0110 0 0;\n0110 2 3;\n",
                                               options({{"group", "2"}, {"codes", "2=lost"}, {"source", "f.inp"}}));
  ASSERT_EQ(result.status, 0) << result.failure;
  EXPECT_EQ(result.summary,
            "obrantis import: f.inp\n"
            "  shape:      history strings with 2 count columns, UTF-8\n"
            "  columns:    history column 1 (inferred: a string of codes first on every line); count columns 2-3 "
            "(inferred: whole numbers in every line)\n"
            "  periods:    4\n"
            "  lines:      6 lines read: 4 histories, 0 header rows, 1 comment line and 1 blank line skipped\n"
            "  counts:     1 (4 animals), 2 (3 animals); column 2 chosen\n"
            "  codes:      0 not caught (9), 1 caught (6), 2 caught and lost (1)\n"
            "  left out:   3 lines with no animals in the count taken\n"
            "  animals:    3, 0 of them lost\n"
            "  written:    1 distinct history, 0 loss records\n");
}

// sex=F keeps rows 1, 3 and 4: 2 + 1 + 3 = 6 animals, the -1 being one of them lost, while M has
// 1. For site, a gives 2 + 1 + 3 = 6 and b gives 1.
TEST(Importer, SummaryOfATableGivesTheAnimalsOfEachGroupLevel) {
  const ImportResult result = import_histories("ch,n,sex,site\n1101,2,F,a\n0110,1,M,a\n1100,-1,F,b\n0011,3,F,a\n",
                                               options({{"group", "sex=F"}}));
  ASSERT_EQ(result.status, 0) << result.failure;
  EXPECT_NE(result.summary.find("  shape:      a table (comma-separated), history column ch (1), UTF-8\n"),
            std::string::npos) << result.summary;
  EXPECT_NE(result.summary.find("  counts:     n (2): 6 animals, 1 lost in the rows taken\n"), std::string::npos) << result.summary;
  EXPECT_NE(result.summary.find("  groups:     sex: \"F\" 6 \"M\" 1 (\"F\" chosen); site: \"a\" 6 \"b\" 1\n"),
            std::string::npos) << result.summary;
  EXPECT_NE(result.summary.find("  animals:    6, 1 of them lost\n"), std::string::npos) << result.summary;
}

struct Failure {
  std::string input;
  ImportOptions options;
  // A piece only: it must appear somewhere in the failure text.
  const char* says;  ///< a piece of the message
};

// too_many builds 32001 distinct histories of 16 codes. Line i writes i + 1 in binary, most
// significant code first, so none is all zeros and no two match. The 32001st line passes the limit
// of 32000.
TEST(Importer, FailuresNameTheLineTheColumnAndWhatWasExpected) {
  std::string too_many;
  for (int i = 0; i < 32001; ++i) {
    std::string history(16, '0');
    for (int b = 0; b < 16; ++b) {
      if ((i + 1) >> b & 1) history[static_cast<std::size_t>(15 - b)] = '1';
    }
    too_many += history + "\n";
  }
  const std::vector<Failure> failures = {
      {"1101 1\n110 1\n", {}, "line 2, column 1: a history of 3 codes, but the history on line 1 has 4"},
      {"1101 1\n1101 x\n", options({{"counts", "1"}}), "line 2, column 6: a count (a whole number"},
      {"1101 1\n1101 1 2\n", {}, "line 2, column 8: this line has more columns after the history than the first"},
      {"1101 1 2\n1101 1\n", {}, "line 2, column 7: this line has 1 columns after the history, the first history's (line 1) 2"},
      {"1101 1; 5\n", {}, "line 1, column 9: nothing but a comment may follow"},
      {"1101 1 2\n", {}, "the file has 2 count columns: 1 (1 animal), 2 (2 animals)"},
      {"1101 1 2\n", options({{"group", "3"}}), "--group 3: no such count column; the count columns are 1, 2"},
      {"1121 1\n1131 1\n", {}, "\"2\" (1 time, first at line 1, column 3), \"3\" (1 time, first at line 2, column 3)"},
      {"1121 1\n1x31 1\n", options({{"codes", "2-3=1"}}), "the map of codes gives no meaning to codes found in the histories: \"x\" (1 time, first at line 2, column 2)"},
      {std::string(61, '1') + " 1\n", {}, "line 1, column 1: a history of 61 codes; the converter takes at most 60"},
      {"1101 2147483647\n1101 1\n", {}, "line 2: the animals of the history 1101 pass 2147483647"},
      {"1101 2147483648\n", {}, "line 1, column 6: a count"},
      {"0101 2147483647\n0111 1\n", {}, "2,147,483,648 animals in one count of the converter's tables (released "
                                         "in period 2, first captures)"},
      {too_many, {}, "line 32001: more than 32000 distinct histories"},
      {"/* only a comment */\n\n", {}, "no capture history was found"},
      {"", {}, "the file is empty"},
      {"1101 1\n", options({{"group", "sex=F"}}), "--group sex=F: only a table has group columns"},
      {"1 1 0 1\n", options({{"history", "2"}}), "--history names a column of a table, and the file is read as codes"},
      {"1101 1\n", options({{"count", "2"}}), "--count names the count column of a table or of codes per period"},
      {"0000 3\n1101 0\n", {}, "no animal with a capture was read"},
      {"1101 1 /* open\n", {}, "line 1, column 8: the comment that begins here"},
      {"ch,freq\n1101,1\n1101\n", {}, "line 3: this row has 1 cell, the header row 2"},
      {"ch,freq\n1101,\"1\n", {}, "line 2: the quoted cell that begins on this line does not end before the file does"},
      {"ch,freq\n1101,1\n1101,1.5\n", {}, "line 3, column freq (2): a count (a whole number"},
      {"ch,n\n0110,1\n011,2\n", {}, "line 3, column ch (1): a history of 3 codes (\"011\"), but the history on line 2 has 4"},
      {"a,n,m\n1101,10,11\n", {}, "more than one reading fits every row of the table: column a (1), history strings of 4 codes "
                                 "(codes 0 and 1 only); column m (3), history strings of 2 codes (codes 0 and 1 only)"},
      {"ch,sex\n1101,F\n", options({{"group", "sex=X"}}), "--group sex=X: no row has \"X\" in column sex (2); it holds \"F\" (1 animal)"},
      {"ch,sex\n1101,F\n", options({{"history", "weight"}}), "--history weight: the table has no such column; its columns are 1 ch, 2 sex"},
      {"1101 1\n", options({{"title", "Ten periods of trapping"}}), "--title: the title holds the word \"periods\""},
      {"1101 1\n", options({{"title", std::string(115, 'x')}}), "--title: the title has 115 characters"},
      {"1101 1\n", options({{"intervals", "1,2"}}), "--intervals gives 2 lengths; 4 periods have 3 intervals"},
      {"1101 1\n", options({{"intervals", "1,0,1"}}), "--intervals: interval 2 is \"0\""},
      {"1101 1 2\n", options({{"group", "1"}, {"pool", ""}}), "take one count column or all of them, not both"},
      {"1 0 1\n1 0\n", {}, "line 2, column 1: a history of 2 codes, but the history on line 1 has 3"},
      {"1 0 1 3\n", options({{"count", "5"}}), "--count 5: the first line of codes (line 1) has 4 columns"},
      {std::string("\xFF\xFE\x00\x00", 4), {}, "UTF-32"},
      {std::string(std::size_t{1} << 21, '1'), {}, "a line longer than 1048576 bytes"},
  };
  // Each failure must give status 2, no input file, and a message that contains says.
  for (const auto& failure : failures) {
    const ImportResult result = import_histories(failure.input, failure.options);
    EXPECT_EQ(result.status, 2) << failure.says;
    EXPECT_EQ(result.input_file, "");
    EXPECT_NE(result.failure.find(failure.says), std::string::npos) << result.failure;
  }
}

}  // namespace
}  // namespace obrantis
