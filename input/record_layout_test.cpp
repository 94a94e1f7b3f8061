#include "input/record_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace obrantis {
namespace {

/// A layout as the FORMAT directive leaves it: padded to 250 columns.
std::string layout_text(std::string_view layout) {
  std::string text(layout);
  text.resize(kTextWidth, ' ');
  return text;
}

/// A record as the line reader leaves it: padded to 120 columns.
Line record(std::string_view text) {
  Line line = blanks<kLineWidth>();
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kLineWidth), line.begin());
  return line;
}

/// A record with `text` starting at column `column`.
Line record_at(int column, std::string_view text) {
  return record(std::string(column - 1, ' ') + std::string(text));
}

struct DecodeCase {
  std::string_view layout;
  std::size_t items;
  Line line;
  Decode outcome;
  std::vector<std::int32_t> values;  // checked on Decode::decoded only
};

/// Checks the case twice: by the walk of the layout, and by the field plan
/// compiled for its item count.
void check(const DecodeCase& c) {
  const RecordLayout walked(layout_text(c.layout));
  const RecordLayout planned(layout_text(c.layout), c.items);
  for (const RecordLayout* layout : {&walked, &planned}) {
    std::vector<std::int32_t> items(c.items, -99);
    const Decode outcome = layout->decode(c.line, items);
    const char* path = layout == &walked ? " (walk)" : " (plan)";
    EXPECT_EQ(outcome, c.outcome) << c.layout << path;
    if (outcome == Decode::decoded && c.outcome == Decode::decoded) {
      EXPECT_EQ(items, c.values) << c.layout << path;
    }
  }
}

constexpr auto ok = Decode::decoded;
constexpr auto end = Decode::end;
constexpr auto error = Decode::error;

TEST(LayoutReader, DecodesTheLayoutExamples) {
  const DecodeCase cases[] = {
      {"(5I1,I4)", 6, record("10110   4"), ok, {1, 0, 1, 1, 0, 4}},
      // A blank frequency field reads 0.
      {"(5I1,I4)", 6, record("10110"), ok, {1, 0, 1, 1, 0, 0}},
      // Items follow the data edit descriptors, not the columns.
      {"(T10,5I1,T1,I4)", 6, record("   4     10110"), ok, {1, 0, 1, 1, 0, 4}},
      {"(5(I1,1X),I4)", 6, record("1 0 1 1 0   17"), ok, {1, 0, 1, 1, 0, 17}},
      // More descriptors than items: the frequency comes from column 6 alone.
      {"(10I1,I4)", 6, record("1011039999"), ok, {1, 0, 1, 1, 0, 3}},
      // A marked flag inside a field spoils it; outside every field it is skipped.
      {"(5I1,I4)", 6, record("10110  M4"), error, {}},
      {"(5I1,1X,I4)", 6, record("10110M   4"), ok, {1, 0, 1, 1, 0, 4}},
      {"(5I1,T7,I4)", 6, record("10110M   4"), ok, {1, 0, 1, 1, 0, 4}},
      // The end outcome: the final right parenthesis or a slash with items due.
      {"(I1)", 6, record("111111"), end, {}},
      {"(5I1/I4)", 6, record("10110   4"), end, {}},
      {"(5I1,I4", 6, record("10110   4"), error, {}},
      // NYRS of 0 or less: the frequency alone.
      {"(I4)", 1, record("  -3"), ok, {-3}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, ReadsBlanksAsTheBlankModeSays) {
  const DecodeCase cases[] = {
      {"(I4)", 1, record(" 1 2"), ok, {12}},
      {"(BZ,I4)", 1, record(" 1 2"), ok, {102}},
      {"(BZ,I4,BN,I4)", 2, record(" 1 2 1 2"), ok, {102, 12}},
      {"(I4,BZ,I4)", 2, record("1 2 1 2 "), ok, {12, 1020}},
      // The mode lasts for the rest of the decode, across groups and repeats.
      {"(2(I2,BZ))", 2, record("1 1 "), ok, {1, 10}},
  };
  for (const auto& c : cases) check(c);

  // Every record starts again in the blank mode NULL.
  const RecordLayout layout(layout_text("(I2,BZ,I2)"));
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::int32_t> items(2);
    ASSERT_EQ(layout.decode(record("1 1 "), items), Decode::decoded);
    EXPECT_EQ(items, (std::vector<std::int32_t>{1, 10}));
  }
}

TEST(LayoutReader, MovesTheColumnWithXTTlAndTr) {
  const DecodeCase cases[] = {
      {"(I1,X,I1)", 2, record("1x2"), ok, {1, 2}},  // X alone is 1X
      {"(I1,3X,I1)", 2, record("1xxx2"), ok, {1, 2}},
      {"(TR2,I1)", 1, record("xx7"), ok, {7}},
      {"(I3,TL1,I1)", 2, record("123"), ok, {123, 3}},
      {"(T3,TL10,I2)", 1, record("12"), ok, {12}},  // TL stops at column 1
      {"(T120,I1,TL2,I1)", 2, record_at(119, "45"), ok, {5, 4}},
      {"(I2,T1,I2,T2,I1)", 3, record("37"), ok, {37, 37, 7}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, FieldsPastColumn120ReadOnlyTheirColumnsOnTheLine) {
  const Line digits = record(std::string(kLineWidth, '9'));
  const DecodeCase cases[] = {
      {"(T121,I4)", 1, digits, ok, {0}},
      {"(120X,I4)", 1, digits, ok, {0}},
      {"(T119,I4)", 1, record_at(119, "12"), ok, {12}},
      {"(T119,I4)", 1, record_at(119, "1 "), ok, {1}},
      // In the blank mode ZERO too, only the columns up to 120 count.
      {"(BZ,T119,I4)", 1, record_at(119, "12"), ok, {12}},
      {"(BZ,T119,I4)", 1, record_at(119, "1 "), ok, {10}},
      {"(T2147483647,I2147483647)", 1, digits, ok, {0}},
      {"(I2147483647,I1,TL2147483647,I1)", 3, record("-12"), ok, {-12, 0, 1}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, RepeatsGroupsThatHoldFields) {
  const DecodeCase cases[] = {
      {"(2(2(I1),1X),I2)", 5, record("12 34 56"), ok, {1, 2, 3, 4, 56}},
      {"(3(I1,1X),I1)", 4, record("1 2 3 4"), ok, {1, 2, 3, 4}},
      // Reaching the final right parenthesis with items due.
      {"(2(I1))", 3, record("123"), end, {}},
      {"(2147483647(I1,TL1))", 61, record("8"), ok, std::vector<std::int32_t>(61, 8)},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, ReadsGLikeI) {
  const DecodeCase cases[] = {
      {"(5G1,G4.0E2)", 6, record("10110  12"), ok, {1, 0, 1, 1, 0, 12}},
      {"(G2.1,1PG3)", 2, record("-4 +5"), ok, {-4, 5}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, RunsOfFieldsReadSignsAndLettersAsSingleFieldsDo) {
  // Runs of narrow fields are read by faster readers that must agree with
  // the field reader on every character, wherever it stands in the run.
  const DecodeCase cases[] = {
      {"(8I1)", 8, record("1020 1 1"), ok, {1, 0, 2, 0, 0, 1, 0, 1}},
      {"(8I1)", 8, record("10201M11"), error, {}},
      {"(8I1)", 8, record("10201-11"), error, {}},
      {"(8I1)", 8, record("1020+111"), error, {}},
      {"(8I1)", 8, record("1020111/"), error, {}},
      {"(8I1)", 8, record(":0201111"), error, {}},
      {"(BZ,4I1)", 4, record("1 2 "), ok, {1, 0, 2, 0}},
      {"(T100,30I1)", 30, record_at(100, std::string(21, '7')), ok,
       [] {
         std::vector<std::int32_t> v(30, 0);
         std::fill_n(v.begin(), 21, 7);
         return v;
       }()},
      {"(T100,30I1)", 30, record_at(100, std::string(20, '7') + "x"), error, {}},
      // Signs send a narrow field to the field reader, which reads them.
      {"(3I3)", 3, record(" -5+12 7 "), ok, {-5, 12, 7}},
      {"(3I3)", 3, record(" 5 1x  7 "), error, {}},
      {"(3I3)", 3, record(" 5 - 7 7-"), error, {}},
      {"(BZ,3I3)", 3, record(" 5 1 2 7 "), ok, {50, 102, 70}},
      {"(BZ,3I3)", 3, record("-5 1 2 7 "), ok, {-50, 102, 70}},
      // Nine digits never leave the 32-bit range; ten may.
      {"(I9,I10)", 2, record("9999999992147483647"), ok, {999999999, 2147483647}},
      {"(I9,I10)", 2, record("-999999992147483648"), error, {}},
      {"(2I11)", 2, record("-2147483648 2147483647"), ok, {-2147483647 - 1, 2147483647}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, OtherDataEditDescriptorsFailOnlyWhenAnItemIsDue) {
  for (const std::string_view fault : {"A", "A2", "L1", "B3", "O3", "Z3", "F5.2", "E9.2",
                                       "EN9.2", "ES9.2", "D9.2", "2PF5.2"}) {
    const std::string due = "(I1," + std::string(fault) + ")";
    check({due, 2, record("1"), error, {}});
    check({due, 1, record("1"), ok, {1}});
  }
}

TEST(LayoutReader, EndsAtASlashOnlyWhileItemsRemain) {
  const DecodeCase cases[] = {
      {"(5I1,I4/)", 6, record("10110   4"), ok, {1, 0, 1, 1, 0, 4}},
      {"(I1/,I1)", 1, record("5"), ok, {5}},
      {"(I1,/,I1)", 2, record("12"), end, {}},
      {"(I1,/,F5.2)", 2, record("12"), end, {}},  // the slash comes first
      {"(I1,2(X,/),I1)", 2, record("12"), end, {}},
      {"(I1,X2/I1)", 1, record("12"), ok, {1}},
      {"(I1,X2/I1)", 2, record("12"), end, {}},
      // A colon with items remaining does nothing.
      {"(I1:I1)", 2, record("12"), ok, {1, 2}},
      {"(I1,:,F5.2)", 1, record("1"), ok, {1}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, TheFirstFaultMetEndsTheDecode) {
  const DecodeCase cases[] = {
      {"(F5.2,/,I1)", 1, record("1"), error, {}},
      {"(I1,/)", 2, record("x"), error, {}},  // the field fails before the slash
      {"(I1,I1)", 2, record("1x"), error, {}},
      {"(I2)", 1, record(" -"), error, {}},  // a sign without digits
      {"(I2)", 1, record("+ "), error, {}},
      {"(I11)", 1, record("99999999999"), error, {}},
      {"(I11)", 1, record("-2147483648"), ok, {-2147483647 - 1}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, ExplainsWhichItemAndFieldOrDescriptorFailed) {
  using Kind = DecodeFault::Kind;
  const struct {
    std::string_view layout;
    std::size_t items;
    Line line;
    DecodeFault fault;
  } cases[] = {
      // Runs of one-column fields, wide fields and fields in groups.
      {"(5I1,I4)", 6, record("1X110   4"), {Kind::field, 1, 2, 1, 0}},
      {"(5I1,I4)", 6, record("10110  -x"), {Kind::field, 5, 6, 4, 0}},
      {"(2(I1,1X),I3)", 3, record("1 1 - "), {Kind::field, 2, 5, 3, 0}},
      {"(T10,3I2,T1,I4)", 4, record_at(10, "1 1 1+"), {Kind::field, 2, 14, 2, 0}},
      {"(I3,I119)", 2, record(std::string(118, '1') + "a"), {Kind::field, 1, 4, 119, 0}},
      // A field partly past column 120 reads its columns on the line.
      {"(T119,I5)", 1, record_at(119, "1a"), {Kind::field, 0, 119, 5, 0}},
      // Descriptors that cannot take an item, named by their column in the layout.
      {"(2I1, F5.2,I1)", 3, record("11"), {Kind::descriptor, 2, 0, 0, 7}},
      {"(I1,2(A))", 2, record("1"), {Kind::descriptor, 1, 0, 0, 7}},
      // Layouts that cannot be parsed.
      {"(I1", 1, record("1"), {Kind::layout, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const RecordLayout layout(layout_text(c.layout));
    std::vector<std::int32_t> items(c.items);
    ASSERT_EQ(layout.decode(c.line, items), Decode::error);
    const DecodeFault fault = layout.explain(c.line, items);
    EXPECT_EQ(fault.kind, c.fault.kind);
    EXPECT_EQ(fault.item, c.fault.item);
    EXPECT_EQ(fault.column, c.fault.column);
    EXPECT_EQ(fault.width, c.fault.width);
    EXPECT_EQ(fault.layout_column, c.fault.layout_column);
  }
}

TEST(LayoutReader, AMalformedLayoutFailsEveryRecordEvenBeforeItsFault) {
  const DecodeCase cases[] = {
      {"(I1,I1,Q)", 1, record("1"), error, {}},
      {"(I1,'A')", 1, record("1"), error, {}},
      {"(I1,2HAB)", 1, record("1"), error, {}},
      {"(I1,0X)", 1, record("1"), error, {}},
      {"(I1,())", 1, record("1"), error, {}},
      {"(I1\tI1)", 1, record("1"), error, {}},
      {"(I1I1)", 2, record("12"), error, {}},
      {"(I1,2P3F5.2)", 1, record("1"), error, {}},
      {"(X)", 1, record("1"), error, {}},
      {"(/)", 1, record("1"), error, {}},
      {"", 1, record("1"), error, {}},  // no FORMAT directive: all blanks
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, ReadsOnlyUpToTheMatchingRightParenthesis) {
  const DecodeCase cases[] = {
      {"(5i1,i4) junk 'x' Q", 6, record("10110   4"), ok, {1, 0, 1, 1, 0, 4}},
      {"   ( 5 I 1 , I 4 )", 6, record("10110   4"), ok, {1, 0, 1, 1, 0, 4}},
      {"(-2P,SP,I2,SS,S,1P,I2)", 2, record("1 -2"), ok, {1, -2}},
  };
  for (const auto& c : cases) check(c);
}

TEST(LayoutReader, DataFreeGroupsWithHugeRepeatCountsDecodeInstantly) {
  const auto start = std::chrono::steady_clock::now();
  const DecodeCase cases[] = {
      {"(2147483647(2147483647(2147483647(TR2147483647,TL2147483647))),I1)", 1, record("5"), ok,
       {5}},
      {"(2147483647(2147483647(X)),T2,I1)", 1, record("56"), ok, {6}},
      {"(99(2147483647(2147483647(TR2147483647))),TL5,I2)", 1, record("56"), ok, {0}},
      {"(99(2147483647(2147483647(TR2147483647))),T1,I2)", 1, record("56"), ok, {56}},
      {"(2147483647(2147483647(2147483647(TL1)),I1))", 61, record("3"), ok,
       std::vector<std::int32_t>(61, 3)},
      {"(I1,2147483647(2147483647(X,/)),I1)", 2, record("12"), end, {}},
      {"(2147483647(2147483647(BZ,X)),T1,I3)", 1, record("1"), ok, {100}},
  };
  for (const auto& c : cases) check(c);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(LayoutReader, LayoutTextStopsAtColumn250) {
  // The right parenthesis in column 251 is not part of the layout.
  std::string text = "(I1," + std::string(kTextWidth - 4, ' ') + ")";
  const RecordLayout layout(text);
  std::int32_t item = 0;
  EXPECT_EQ(layout.decode(record("1"), std::span(&item, 1)), Decode::error);
}

}  // namespace
}  // namespace obrantis
