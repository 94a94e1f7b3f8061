/*
 * Tests format_lines, write_format, write_field and FormatText parsing by comparing written text
 * with expected strings. Most tests build a table of Case values and pass it to expect_cases,
 * which formats each case into a fresh string through lines() and names the case and its format
 * text on a mismatch. The static_asserts check that literal format texts are already parsed at
 * compile time. The remaining tests expect std::invalid_argument for wrong item kinds, leftover
 * items and malformed texts, and RuntimeFailure for a line that does not fit its field.
 */
#include "text/format_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "text/format_texts.h"

namespace obrantis {
namespace {

// Literal texts are compiled while the program is compiled.
static_assert(formats::kCellRow.ops().size() == 4);
// The first op of kCellRow opens a group, and that op carries the group's repeat count of 20.
static_assert(formats::kCellRow.ops()[0].code == FormatOp::Code::open);
static_assert(formats::kCellRow.ops()[0].count == 20);
// kIntervals reverts to op 0, and the part it reverts to holds a data element, so reversion can go
// on taking items.
static_assert(formats::kIntervals.reversion() == 0 && formats::kIntervals.reversion_has_data());
static_assert(FormatText("(A,I3.3)").ops()[1].digits == 3);
static_assert(formats::kFixed.text() == "('S(',i3,')=1.0 /* ',a,' */;')");

struct Case {
  const char* name;
  FormatText format;
  std::vector<Item> items;
  std::string expected;
};

// Each call starts from an empty string because format_lines appends to `out`.
std::string lines(const FormatText& format, const std::vector<Item>& items) {
  std::string out;
  format_lines(out, format, items);
  return out;
}

// EXPECT_EQ rather than ASSERT_EQ, so every case in the table runs even after one fails.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(lines(c.format, c.items), c.expected) << c.name << " with " << c.format.text();
  }
}

// Floats 1.0 through count, in order, as data for kIntervals.
std::vector<Item> intervals(int count) {
  std::vector<Item> items;
  for (int i = 1; i <= count; ++i) items.emplace_back(static_cast<float>(i));
  return items;
}

TEST(FormatWriter, ConverterTexts) {
  expect_cases({
      {"echo", formats::kEcho, {"INPUT:", "TITLE  "}, "INPUT:TITLE  \n"},
      {"cohort short", formats::kCohortShort, {"COHORT=", 7, " /* u(", 1, ") */;"},
       "COHORT=     7 /* u(  1) */;\n"},
      {"cohort long", formats::kCohortLong, {"COHORT=", 12, " /* m(", 2, ") lost ", 3, " */;"},
       "COHORT=    12 /* m(  2) lost  3 */;\n"},
      {"model", formats::kModelStatement, {"PROC MODEL NPAR=", 6, " NYRS=", 3, " ADDCELL;"},
       "PROC MODEL NPAR=006 NYRS=03 ADDCELL;\n"},
      {"model too wide", formats::kModelStatement, {"N=", 1234, " Y=", 5, ";"}, "N=*** Y=05;\n"},
      {"label", formats::kLabel, {"PHI(", 12, ")", ""}, "PHI( 12)\n"},
      {"equality", formats::kEquality, {4, 1, "PHI(2)", "PHI(1)"},
       "S(  4)=S(  1) /* PHI(2)=PHI(1)*/;\n"},
      {"fixed", formats::kFixed, {9, "gam(1)"}, "S(  9)=1.0 /* gam(1) */;\n"},
      {"fixed, no items", formats::kFixed, {}, "S(\n"},
      {"text with trailing blanks", formats::kLine, {"ab  "}, "ab  \n"},
      {"one line, no items", formats::kLine, {}, "\n"},
  });
}

// Literals are written up to the first data element that has no item left. For
// "('<',I1,2('[',I1,']'),'>')" with {1, 2}, the writer puts '<', 1, '[', 2, ']', then the second
// repetition's '[', and stops at its I1, giving "<1[2][".
TEST(FormatWriter, StopsAtTheDataElementAfterTheLastItem) {
  expect_cases({
      {"cell row", formats::kCellRow, {12, 0, 5}, "  12:;   0:;   5:;\n"},
      {"repeated data", FormatText("(3I2,'x')"), {1}, " 1\n"},
      {"literals on the way", FormatText("('<',I1,2('[',I1,']'),'>')"), {1, 2}, "<1[2][\n"},
      {"last item, then the end", FormatText("('<',I1,2('[',I1,']'),'>')"), {1, 2, 3},
       "<1[2][3]>\n"},
  });
}

// When the format's end is reached with items still left, a new line begins and formatting resumes
// at the last outer group, including its repeat count. For example, ten intervals give eight
// fields on the first line and two on the second.
TEST(FormatWriter, ReversionResumesAtTheLastOuterGroup) {
  std::vector<Item> twenty_one;
  for (int i = 1; i <= 21; ++i) twenty_one.emplace_back(i);
  std::string cells;
  // Expected I4 fields followed by ":;": three blanks before a one-digit number and two before a
  // two-digit one, twenty to a line, so the 21st cell reverts onto a second line.
  for (int i = 1; i <= 20; ++i) cells += (i < 10 ? "   " : "  ") + std::to_string(i) + ":;";
  expect_cases({
      {"ten intervals", formats::kIntervals, intervals(10),
       "   1.0000   2.0000   3.0000   4.0000   5.0000   6.0000   7.0000   8.0000\n"
       "   9.0000  10.0000\n"},
      {"eight intervals", formats::kIntervals, intervals(8),
       "   1.0000   2.0000   3.0000   4.0000   5.0000   6.0000   7.0000   8.0000\n"},
      {"nine intervals", formats::kIntervals, intervals(9),
       "   1.0000   2.0000   3.0000   4.0000   5.0000   6.0000   7.0000   8.0000\n"
       "   9.0000\n"},
      {"no interval", formats::kIntervals, {}, "\n"},
      {"21 cells", formats::kCellRow, twenty_one, cells + "\n  21:;\n"},
      {"no group: from the start", FormatText("(A,I2)"), {"x", 1, "y", 2}, "x 1\ny 2\n"},
      {"outer group, not the innermost", FormatText("(I1,(I1,(I1,'a')),'b')"), {1, 2, 3, 4, 5},
       "123ab\n45ab\n"},
      {"group with its repeat count", FormatText("('<',I1,2('[',I1,']'),'>')"),
       {1, 2, 3, 4, 5, 6, 7}, "<1[2][3]>\n[4][5]>\n[6][7]>\n"},
      {"stops inside the group", FormatText("('<',I1,2('[',I1,']'),'>')"), {1, 2, 3, 4, 5, 6},
       "<1[2][3]>\n[4][5]>\n[6][\n"},
      {"elements after the group", FormatText("(I1,2(I1),I1)"), {1, 2, 3, 4, 5, 6, 7}, "1234\n567\n"},
  });
}

// Repeat counts unfold in full: 2(I1,2('-',I1)) writes I1, '-', I1, '-', I1 twice. A group with no
// data element is repeated as literals.
TEST(FormatWriter, NestedGroups) {
  expect_cases({
      {"repeats unfolded", FormatText("(2(I1,2('-',I1)),'|')"), {1, 2, 3, 4, 5, 6}, "1-2-34-5-6|\n"},
      {"data-free group", FormatText("(I1,3('ab'),I1)"), {1, 2}, "1ababab2\n"},
  });
}

// nH takes the next n characters literally, commas, parentheses and blanks included. A doubled
// quote stands for one quote. nX blanks appear only when something is written after them, so a
// trailing X or an X before an empty text adds nothing.
TEST(FormatWriter, LiteralsAndPositions) {
  expect_cases({
      {"H takes commas and parentheses", FormatText("(3H(,),I1,2H'')"), {7}, "(,)7''\n"},
      {"H keeps its blanks", FormatText("(I1,4H a ,,I1)"), {1, 2}, "1 a ,2\n"},
      {"doubled quote", FormatText("('it''s',I2,'''')"), {5}, "it's 5'\n"},
      {"empty quoted text", FormatText("('',I1)"), {3}, "3\n"},
      {"blanks and case carry no meaning", FormatText(" ( 2 ( i 4 , 2 h:; ) ) "), {12, 0},
       "  12:;   0:;\n"},
      {"X before a field", FormatText("(I1,3X,A)"), {1, "z"}, "1   z\n"},
      {"X at the end of the line", FormatText("(I1,3X)"), {1}, "1\n"},
      {"X before an empty text", FormatText("(I1,3X,A)"), {1, ""}, "1\n"},
      {"X before a literal", FormatText("(2X,'a',1x)"), {}, "  a\n"},
      {"X at the start, no items", FormatText("(1X,I1)"), {}, "\n"},
  });
}

// A number too wide for w columns becomes w asterisks. The sign takes a column, and m pads with
// zeros after the sign. For example, -5 in I3.3 needs "-005", four columns, so it is written as
// "***". Item::count grows the field instead of writing asterisks.
TEST(FormatWriter, IntegerFields) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // The most negative int32, whose magnitude has no int32 value, is checked in a field that fits
  // it and in one that does not.
  expect_cases({
      {"right-aligned", FormatText("(I4)"), {12}, "  12\n"},
      {"zero is one digit", FormatText("(I1)"), {0}, "0\n"},
      {"negative", FormatText("(I3)"), {-99}, "-99\n"},
      {"sign makes it too wide", FormatText("(I3)"), {-100}, "***\n"},
      {"too wide", FormatText("(I3.3)"), {1234}, "***\n"},
      {"minimum digits", FormatText("(I3.3)"), {12}, "012\n"},
      {"minimum digits after the sign", FormatText("(I4.3)"), {-5}, "-005\n"},
      {"negative needs four columns", FormatText("(I3.3)"), {-5}, "***\n"},
      {"m of zero", FormatText("(I3.0)"), {0}, "  0\n"},
      {"most negative", FormatText("(I11)"), {kMin}, "-2147483648\n"},
      {"most negative too wide", FormatText("(I2)"), {kMin}, "**\n"},
      {"count grows its field", FormatText("(I4)"), {Item::count(12345)}, "12345\n"},
      {"negative count grows", FormatText("(I3)"), {Item::count(-1234)}, "-1234\n"},
      {"count that fits", FormatText("(I4)"), {Item::count(5)}, "   5\n"},
      {"count with minimum digits", FormatText("(I2.3)"), {Item::count(7)}, "007\n"},
  });
}

// F fields are formatted from the float's exact binary value with ties to even. 0.35f lies just
// below 0.35, so F4.1 gives " 0.3". The leading zero is dropped when the field is otherwise too
// narrow: 0.5 as "0.500" needs five columns, so F4.3 gives ".500". Infinity is spelled out or
// shortened to Inf by width, and NaN is written without a sign.
TEST(FormatWriter, FixedPointFields) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  expect_cases({
      {"one", FormatText("(F8.4)"), {1.0f}, "  1.0000\n"},
      {"half", FormatText("(F8.4)"), {0.5f}, "  0.5000\n"},
      {"negative rounding to zero", FormatText("(F8.4)"), {-0.00001f}, " -0.0000\n"},
      {"negative zero", FormatText("(F8.4)"), {-0.0f}, " -0.0000\n"},
      {"zero", FormatText("(F8.4)"), {0.0f}, "  0.0000\n"},
      {"too wide", FormatText("(F8.4)"), {1234.5f}, "********\n"},
      {"just fits", FormatText("(F10.4)"), {-1234.5f}, "-1234.5000\n"},
      {"tie to even, down", FormatText("(F8.2)"), {0.125f}, "    0.12\n"},
      {"tie to even, up", FormatText("(F8.2)"), {0.375f}, "    0.38\n"},
      {"exact binary value, not its shortest decimal", FormatText("(F4.1)"), {0.35f}, " 0.3\n"},
      {"float precision shows", FormatText("(F12.8)"), {0.1f}, "  0.10000000\n"},
      {"zero dropped when no room", FormatText("(F4.3)"), {0.5f}, ".500\n"},
      {"negative, zero dropped", FormatText("(F5.3)"), {-0.5f}, "-.500\n"},
      {"negative, no room even without zero", FormatText("(F4.3)"), {-0.5f}, "****\n"},
      {"rounds up past one", FormatText("(F4.3)"), {0.9999f}, "****\n"},
      {"no decimals", FormatText("(F5.0)"), {12.0f}, "  12.\n"},
      {"no decimals, tie", FormatText("(F3.0)"), {2.5f}, " 2.\n"},
      {"no decimals, below one", FormatText("(F2.0)"), {0.4f}, "0.\n"},
      {"no decimals, zero dropped", FormatText("(F1.0)"), {0.4f}, ".\n"},
      {"large value", FormatText("(F14.1)"), {1e10f}, " 10000000000.0\n"},
      {"large value too wide", FormatText("(F12.1)"), {1e10f}, "************\n"},
      {"infinity", FormatText("(F9.1)"), {inf}, " Infinity\n"},
      {"infinity, short", FormatText("(F7.1)"), {inf}, "    Inf\n"},
      {"infinity, three columns", FormatText("(F3.0)"), {inf}, "Inf\n"},
      {"infinity, too narrow", FormatText("(F2.0)"), {inf}, "**\n"},
      {"minus infinity", FormatText("(F9.1)"), {-inf}, "-Infinity\n"},
      {"minus infinity, short", FormatText("(F8.1)"), {-inf}, "    -Inf\n"},
      {"minus infinity, too narrow", FormatText("(F3.0)"), {-inf}, "***\n"},
      {"NaN", FormatText("(F8.4)"), {nan}, "     NaN\n"},
      {"negative NaN", FormatText("(F3.1)"), {std::copysign(nan, -1.0f)}, "NaN\n"},
      {"NaN, too narrow", FormatText("(F2.0)"), {nan}, "**\n"},
  });
}

// Each pair gives its format one item of a kind that its only data element does not take.
TEST(FormatWriter, WrongItemKindIsAProgrammingError) {
  struct Mismatch {
    FormatText format;
    Item item;
  };
  for (const Mismatch& m : std::vector<Mismatch>{
           {"(A)", 1}, {"(I3)", "x"}, {"(I3)", 1.0f}, {"(F8.4)", 1}, {"(F8.4)", "1.0"}}) {
    std::string out;
    EXPECT_THROW(format_lines(out, m.format, {m.item}), std::invalid_argument) << m.format.text();
  }
}

// "('x')" has no data element at all. In "(I1,('x'))", after 1 is written, reversion goes to a
// group with no data element, so 2 has nowhere to go.
TEST(FormatWriter, ItemsWithNoDataElementAreAProgrammingError) {
  std::string out;
  EXPECT_THROW(format_lines(out, "('x')", {1}), std::invalid_argument);
  EXPECT_THROW(format_lines(out, "(I1,('x'))", {1, 2}), std::invalid_argument);
}

// An initializer list and a std::array, taken through the span overload, both write to the same
// stream in call order.
TEST(FormatWriter, WritesToAStreamAtOnce) {
  std::ostringstream out;
  write_format(out, formats::kCellRow, {1, 2});
  const std::array<Item, 3> values{1.5f, 2.25f, 3.0f};
  write_format(out, formats::kIntervals, values);
  EXPECT_EQ(out.str(), "   1:;   2:;\n   1.5000   2.2500   3.0000\n");
}

// The '#' fill shows that the columns after the line are blanked, and the second write replaces
// the first write completely.
TEST(FormatWriter, FieldIsFilledFromColumnOne) {
  std::array<char, 12> label;
  label.fill('#');
  write_field(label, formats::kLabel, {"PHI(", 12, ")", ""});
  EXPECT_EQ(std::string(label.data(), label.size()), "PHI( 12)    ");
  write_field(label, formats::kLabel, {"gam(", 100, ")", "XY"});
  EXPECT_EQ(std::string(label.data(), label.size()), "gam(100)XY  ");
}

// "PHI(" + " 12" + ")" + "12345" makes 4+3+1+5 = 13 columns, one more than the field. The failure
// message must contain the format text.
TEST(FormatWriter, FieldOverflowIsARuntimeFailure) {
  std::array<char, 12> label{};
  try {
    write_field(label, formats::kLabel, {"PHI(", 12, ")", "12345"});
    FAIL() << "a 13-column line fitted a 12-column field";
  } catch (const RuntimeFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("(a,i3,a,a)"), std::string::npos) << failure.what();
  }
  // Two items in "(I3)" make a second line through reversion, which a field cannot hold.
  EXPECT_THROW(write_field(label, "(I3)", {1, 2}), RuntimeFailure);
}

// Every text here must throw from parse. many_elements makes 65 A elements, and deep nests 18
// parentheses, while 17 levels are accepted further down.
TEST(FormatText, MalformedTextsAreRejected) {
  std::string many_elements = "(";
  for (int i = 0; i < 64; ++i) many_elements += "A,";
  many_elements += "A)";
  const std::string deep = std::string(18, '(') + "A" + std::string(18, ')');
  const std::vector<std::string> texts = {
      "", "A", "(", "(A", "A)", "(A))", "(A)X", "(A,)", "(,A)", "(A,,A)", "(A I3)", "(())", "(2())",
      "(0(A))", "(0I3)", "(I)", "(I0)", "(I3.)", "(F8)", "(F8.)", "(F0.0)", "(X)", "(0X)", "(H)",
      "(3Hab)", "('abc)", "('a''b)", "(2'ab')", "(\"ab\")", "(A5)", "(B)", "(2A3)", "(70000A)",
      many_elements, deep,
  };
  for (const std::string& text : texts) {
    EXPECT_THROW(FormatText::parse(text), std::invalid_argument) << text;
  }
}

// A text parsed at run time keeps its text exactly and formats like the equivalent literal. "()"
// writes one empty line.
TEST(FormatText, RunTimeTextWorksLikeALiteral) {
  const std::string text = "(20(I4,2H:;))";
  const FormatText format = FormatText::parse(text);
  EXPECT_EQ(format.text(), text);
  EXPECT_EQ(lines(format, {12, 0, 5}), "  12:;   0:;   5:;\n");
  EXPECT_EQ(lines(FormatText::parse("()"), {}), "\n");
  EXPECT_EQ(lines(FormatText::parse(std::string(17, '(') + "A" + std::string(17, ')')), {"x"}), "x\n");
}

}  // namespace
}  // namespace obrantis
