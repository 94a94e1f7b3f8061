/*
 * Checks parse_layout, find_layout_error, describe and integer_fields_per_pass against layout
 * texts. The tests cover which texts parse, which fault and 1-based column a bad text gets, and
 * how many integer fields one pass reads. They also check the program's shape: runs of control
 * edits and data-free groups fold into one step, and a group of one field becomes that field
 * repeated. Each table is looped over with the layout text in the failure message.
 */
#include "input/layout_program.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace obrantis {
namespace {

TEST(LayoutProgram, AcceptsTheWholeNotation) {
  // Lower-case letters, blanks inside numbers and names, and leading blanks are all accepted; the
  // largest number, 2147483647, is accepted as a count, width and scale factor.
  const std::string_view layouts[] = {
      "(I1)", "(I5.3)", "(I5.0)", "(I2.9)", "(G5)", "(G5.2)", "(G5.2E3)", "(G5.0E0)",
      "(A,I1)", "(A3,I1)", "(L2,I1)", "(B4,I1)", "(B4.2,I1)", "(O4.1,I1)", "(Z4,I1)",
      "(F5.2,I1)", "(F5.0,I1)", "(D8.3,I1)", "(E9.2,I1)", "(E9.2E2,I1)", "(EN9.2,I1)",
      "(ES9.2E3,I1)", "(3X,I1)", "(X,I1)", "(T5,I1)", "(TL3,I1)", "(TR3,I1)", "(BN,BZ,I1)",
      "(S,SP,SS,I1)", "(2P,I1)", "(-2P,I1)", "(+0P,I1)", "(0P,I1)",
      // kP may be followed directly by F, E, EN, ES, D or G.
      "(2PF5.2,I1)", "(2PE9.2,I1)", "(1PEN9.2,I1)", "(1PES9.2,I1)", "(1PD9.2,I1)", "(1PG9.2)",
      // Slashes and colons need no commas around them.
      "(I1/I2)", "(I1//I2)", "(/I1)", "(I1/)", "(I1:I2)", "(:I1)", "(I1:)", "(I1,:,/,I2)",
      "(X2/I1)", "(I1,3/I2)", "(I1,/,I2)", "(I1:/I2)",
      "(2(I1),I2)", "((I1))", "(2(3(I1,X)))", "(2(:),I1)",
      "(i1,t5,tl2,tr1,bz,g3,2pf5.2)", "( 1 0 I 1 , T L 2 )", "   (I1)",
      // Nothing after the matching right parenthesis is read.
      "(I1) junk 'x' \t 2H", "(I1))", "(I1) (",
      "(I1,2147483647X)", "(I2147483647)", "(2147483647(I1))", "(-2147483647P,I1)",
  };
  for (const auto layout : layouts) EXPECT_TRUE(parse_layout(layout)) << layout;
}

TEST(LayoutProgram, RejectsMalformedLayouts) {
  // "(2PI1)", "(2P3F5.2,I1)" and "(2P(F5.2),I1)" fail because only F, E, EN, ES, D or G without a
  // repeat count may follow kP without a comma.
  const std::string_view layouts[] = {
      // No left parenthesis, unbalanced parentheses, empty groups.
      "", "      ", "I1", "X(I1)", "(I1", "(I1,(I2)", "((I1)", "()", "(I1,())",
      // Commas.
      "(I1,)", "(,I1)", "(I1,,I1)", "(I1I2)", "(I1(I2))", "((I1)I2)", "(I1,X I1)", "(2P3F5.2,I1)",
      "(2PI1)", "(2P(F5.2),I1)", "(2P,3PF5.2 I1)",
      // No data edit descriptor at all.
      "(X)", "(/)", "(:)", "(1X,T5,BZ)", "(2(X))",
      // Quoted text, nH and unrecognised descriptors.
      "(I1,'A')", "(I1,\"A\")", "(I1,2HAB)", "(H,I1)", "(I1,Q)", "(I1,$)", "(I1,\\)",
      "(I1,DC)", "(I1,DP)", "(I1,RU)", "(I1,DT)", "(I1,EX5.2)", "(I1,\xB0)", "(I1,\tI1)",
      "(I1,.)", "(I1,*)",
      // Missing or zero widths, missing .d and e.
      "(I)", "(I0)", "(I.2)", "(I5.)", "(F5)", "(F5.)", "(E5)", "(E5.2E)", "(L)", "(B)",
      "(O)", "(Z)", "(A0)", "(G5E2)", "(F5.2.1,I1)", "(I5.2E1)",
      // Zero counts and positions, and counts where none may stand.
      "(0I1)", "(0(I1))", "(0X,I1)", "(T0,I1)", "(TL0,I1)", "(TR0,I1)", "(I1,0/I1)",
      "(T,I1)", "(TL,I1)", "(TR,I1)", "(2T5,I1)", "(2TL1,I1)", "(2TR1,I1)", "(2BN,I1)",
      "(2BZ,I1)", "(2S,I1)", "(2SP,I1)", "(2SS,I1)", "(I1,2:I1)",
      // Signs and scale factors.
      "(P,I1)", "(-I1)", "(+2X,I1)", "(-2(I1))", "(I-1)",
      // Numbers above 2147483647.
      "(2147483648X,I1)", "(I2147483648)", "(I5.2147483648)", "(2147483648P,I1)",
      "(T99999999999,I1)",
  };
  for (const auto layout : layouts) EXPECT_FALSE(parse_layout(layout)) << layout;
}

TEST(LayoutProgram, SaysWhereAndWhyALayoutCannotBeParsed) {
  // Columns are 1-based and 0 goes with fault none; at the end of the text the expected column is
  // one past its last non-blank character, as 8 for "(5I1,I4" and 10 for "(5I1,(I4)   ".
  const struct {
    std::string_view layout;
    std::size_t column;
    LayoutFault fault;
  } cases[] = {
      {"(5I1,I4)", 0, LayoutFault::none},
      {"", 1, LayoutFault::no_opening},
      {"  5I1,I4)", 3, LayoutFault::no_opening},
      {"(5I1,I4", 8, LayoutFault::unclosed},
      {"(5I1,(I4)   ", 10, LayoutFault::unclosed},
      {"(5I1,()", 7, LayoutFault::empty_group},
      {"(,I4)", 2, LayoutFault::misplaced_comma},
      {"(I1,,I4)", 5, LayoutFault::misplaced_comma},
      {"(I1, I4 , )", 9, LayoutFault::misplaced_comma},
      {"(5I1 I4)", 6, LayoutFault::missing_comma},
      {"(5I1,'x',I4)", 6, LayoutFault::quoted_text},
      {"(5I1,2Hx;,I4)", 6, LayoutFault::quoted_text},
      {"(5I1,\tI4)", 6, LayoutFault::tab},
      {"(5I1\t,I4)", 5, LayoutFault::tab},
      {"(5I1,Q4)", 6, LayoutFault::unknown_descriptor},
      {"(5I1,I)", 7, LayoutFault::missing_number},
      {"(5I1,I", 7, LayoutFault::missing_number},
      {"(5I1,T,I4)", 7, LayoutFault::missing_number},
      {"(5I1,F4,I4)", 8, LayoutFault::missing_number},
      {"(5I1,P,I4)", 6, LayoutFault::missing_number},
      {"(0I1,I4)", 2, LayoutFault::zero},
      {"(5I1,I0)", 7, LayoutFault::zero},
      {"(5I1,T0,I4)", 7, LayoutFault::zero},
      {"(5I1,I99999999999)", 7, LayoutFault::too_large},
      {"(5I1,2147483648X,I4)", 6, LayoutFault::too_large},
      {"(5I1,2T5,I4)", 6, LayoutFault::misplaced_count},
      {"(5I1,2BZ,I4)", 6, LayoutFault::misplaced_count},
      {"(5I1,-I4)", 6, LayoutFault::misplaced_sign},
      {"(X,2(T3))", 9, LayoutFault::no_field},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const LayoutError error = find_layout_error(c.layout);
    EXPECT_EQ(error.fault, c.fault);
    EXPECT_EQ(error.column, c.column);
    // The parse and the error search must agree: a layout parses exactly when no fault is found.
    EXPECT_EQ(parse_layout(c.layout).has_value(), c.fault == LayoutFault::none);
    // Every fault in the table, none included, has a non-empty message.
    EXPECT_FALSE(describe(c.fault).empty());
  }
  // Two hundred nested groups exceed kMaxGroupDepth, so open_group refuses one before the text
  // runs out.
  const std::string deep = std::string(200, '(') + "I1" + std::string(200, ')');
  EXPECT_EQ(find_layout_error(deep).fault, LayoutFault::too_deep);
}

// For a slash the count stops at the first one, with every open group in its first pass: in
// "(2(I1,/),I4)" only the I1 counts, giving 1.
TEST(LayoutProgram, CountsTheIntegerFieldsOfOnePass) {
  const struct {
    std::string_view layout;
    std::int64_t count;
    bool ends_at_slash;
  } cases[] = {
      {"(7I1,1X,I4)", 8, false},
      {"(T10,5I1,T1,I4)", 6, false},
      {"(5(I1,1X),G4)", 6, false},
      {"(2(3(I1,F2.0),A),:,I4,L1)", 7, false},
      {"(5I1/I4)", 5, true},
      {"(2(I1,/),I4)", 1, true},
      {"(I1,2(2I1),3(I2,4(I1,/)),I9)", 7, true},
      {"(3(2(I1)/))", 2, true},
      {"(F3.0,A)", 0, false},
      {"(1000(1000(1000(1000(1000(1000(1000(I1))))))))", kMaxFieldRepeat, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto program = parse_layout(c.layout);
    ASSERT_TRUE(program);
    const FieldsPerPass fields = integer_fields_per_pass(*program);
    EXPECT_EQ(fields.count, c.count);
    EXPECT_EQ(fields.ends_at_slash, c.ends_at_slash);
  }
}

TEST(LayoutProgram, NestingIsLimitedOnlyByTheTextWidth) {
  // The first parenthesis is the outer one, so kDeepest - 1 groups are nested inside it;
  // open_group sees at most kDeepest groups open before it pushes, which stays within
  // kMaxGroupDepth.
  constexpr int kDeepest = kTextWidth / 2 - 1;  // the outer parentheses and I1 take the rest
  const std::string deepest = std::string(kDeepest, '(') + "I1" + std::string(kDeepest, ')');
  ASSERT_LE(deepest.size(), std::size_t{kTextWidth});
  EXPECT_TRUE(parse_layout(deepest));
  const std::string deeper = std::string(200, '(') + "I1" + std::string(200, ')');
  EXPECT_FALSE(parse_layout(deeper));
}

TEST(LayoutProgram, FoldsControlEditsIntoOneStep) {
  const auto program = parse_layout("(T3,60I1,T70,I5)");
  ASSERT_TRUE(program);
  ASSERT_EQ(program->size(), 4u);
  EXPECT_EQ((*program)[0].step, LayoutStep::position);
  // A T position moves to its column whatever the column before it, so any starting column, here
  // 50, maps to 3.
  EXPECT_EQ((*program)[0].map(50), 3);
  EXPECT_EQ((*program)[1].step, LayoutStep::field);
  EXPECT_EQ((*program)[1].count, 60);
  EXPECT_EQ((*program)[1].width, 1);
  EXPECT_EQ((*program)[2].map(1), 70);
  EXPECT_EQ((*program)[3].width, 5);
}

TEST(LayoutProgram, FoldsDataFreeGroupsWithTheirRepeatCounts) {
  // 1 -> X -> 2 -> (TL1,3X) twice -> 6; the last of BZ and BN wins.
  const auto program = parse_layout("(X,2(TL1,3X),BZ,2(BN,:,SP),1P,I1)");
  ASSERT_TRUE(program);
  ASSERT_EQ(program->size(), 2u);
  EXPECT_EQ((*program)[0].map(1), 6);
  EXPECT_EQ((*program)[0].blank, BlankMode::null);

  // Three repeat counts of 2147483647 over X overflow 64 bits, yet the folded move must end held
  // at kColumnLimit.
  const auto huge = parse_layout("(2147483647(2147483647(2147483647(X))),I1)");
  ASSERT_TRUE(huge);
  ASSERT_EQ(huge->size(), 2u);
  EXPECT_EQ((*huge)[0].map(1), kColumnLimit);

  // A slash anywhere in a run of control edits makes the run one step.
  const auto slash = parse_layout("(I1,X,4(X,2(/),T3),BZ,I1)");
  ASSERT_TRUE(slash);
  ASSERT_EQ(slash->size(), 3u);
  EXPECT_EQ((*slash)[1].step, LayoutStep::next_record);
}

TEST(LayoutProgram, KeepsGroupsThatHoldFieldsAsRepeatedSteps) {
  // The first group keeps open, field, position and close steps because it holds more than a
  // field; "2(F5.2)" holds only a field, so close_group replaces it with F5.2 counted twice.
  const auto program = parse_layout("(5(I1,1X),2(F5.2),I4)");
  ASSERT_TRUE(program);
  ASSERT_EQ(program->size(), 6u);
  EXPECT_EQ((*program)[0].step, LayoutStep::open);
  EXPECT_EQ((*program)[0].count, 5);
  EXPECT_TRUE((*program)[1].integer);
  EXPECT_EQ((*program)[2].step, LayoutStep::position);
  EXPECT_EQ((*program)[3].step, LayoutStep::close);
  // A close step points back at the index of its open step, here the first step of the program.
  EXPECT_EQ((*program)[3].open, 0u);
  // A group of one field is that field repeated.
  EXPECT_EQ((*program)[4].step, LayoutStep::field);
  EXPECT_EQ((*program)[4].count, 2);
  EXPECT_FALSE((*program)[4].integer);
  EXPECT_EQ((*program)[5].width, 4);
}

TEST(LayoutProgram, MultipliesTheCountsOfNestedSingleFieldGroups) {
  // Inner groups fold first: 5I2 inside 4 gives 20, then inside 3 gives 60, and the colon leaves
  // no step. In the second group the first product, 2147483647 squared, still fits below
  // kMaxFieldRepeat, but the next one would not, so the count is held there.
  const auto program = parse_layout("(3(4(5I2,:)),2147483647(2147483647(2147483647(I1))))");
  ASSERT_TRUE(program);
  ASSERT_EQ(program->size(), 2u);
  EXPECT_EQ((*program)[0].count, 60);
  EXPECT_EQ((*program)[0].width, 2);
  EXPECT_EQ((*program)[1].count, kMaxFieldRepeat);
}

}  // namespace
}  // namespace obrantis
