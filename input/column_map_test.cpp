/*
 * Checks ColumnMap's then and repeated against applying the moves one by one, on columns near 1
 * and near kColumnLimit, and checks that huge repeat counts stop at the limit instead of
 * overflowing.
 */
#include "input/column_map.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace obrantis {
namespace {

/// Columns at which two maps are compared: the line, its surroundings and
/// the far end.
std::vector<std::int64_t> probe_columns() {
  // The columns 1 to 300 cover clamping at column 1. The last 301 columns up to kColumnLimit cover
  // clamping at high.
  std::vector<std::int64_t> columns;
  for (std::int64_t c = 1; c <= 300; ++c) columns.push_back(c);
  for (std::int64_t c = kColumnLimit - 300; c <= kColumnLimit; ++c) columns.push_back(c);
  return columns;
}

/// A map made of a few random moves of up to 40 columns.
ColumnMap random_map(std::mt19937& random) {
  // One to four moves of 1 to 40 columns keep every clamp point within the probed columns. Kind 3
  // puts an already repeated map inside a sequence.
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<std::int64_t> amount(1, 40);
  ColumnMap map;
  for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i) {
    switch (kind(random)) {
      case 0: map = map.then(ColumnMap::right(amount(random))); break;
      case 1: map = map.then(ColumnMap::left(amount(random))); break;
      case 2: map = map.then(ColumnMap::to(amount(random))); break;
      default: map = map.then(ColumnMap::left(amount(random)).repeated(3)); break;
    }
  }
  return map;
}

TEST(ColumnMap, MovesAsXTlTrAndTDo) {
  EXPECT_EQ(ColumnMap::right(4)(3), 7);
  EXPECT_EQ(ColumnMap::left(4)(10), 6);
  EXPECT_EQ(ColumnMap::left(4)(3), 1);  // not before column 1
  EXPECT_EQ(ColumnMap::to(9)(100), 9);
  // Order matters. With right(5) then left(8), 2 goes to 7 and then to 1. With left(8) then
  // right(5), 2 goes to 1 and then to 6.
  EXPECT_EQ(ColumnMap::right(5).then(ColumnMap::left(8))(2), 1);
  EXPECT_EQ(ColumnMap::left(8).then(ColumnMap::right(5))(2), 6);
  // A T makes the map constant, so the later right(2) gives 5 whatever the start column.
  EXPECT_EQ(ColumnMap::to(3).then(ColumnMap::right(2))(77), 5);
}

TEST(ColumnMap, ComposesLikeApplyingOneMoveAfterTheOther) {
  std::mt19937 random(20261214);
  const auto columns = probe_columns();
  for (int trial = 0; trial < 500; ++trial) {
    const ColumnMap first = random_map(random);
    const ColumnMap second = random_map(random);
    const ColumnMap both = first.then(second);
    for (const std::int64_t c : columns) ASSERT_EQ(both(c), second(first(c))) << "column " << c;
  }
}

TEST(ColumnMap, RepeatedInClosedFormEqualsApplyingItOverAndOver) {
  std::mt19937 random(7);
  const auto columns = probe_columns();
  for (int trial = 0; trial < 500; ++trial) {
    const ColumnMap map = random_map(random);
    // iterated is built by repeated then, one application per loop. It matches map.repeated(times)
    // at the top of each loop.
    ColumnMap iterated = map;
    for (int times = 1; times <= 12; ++times) {
      const ColumnMap closed = map.repeated(times);
      for (const std::int64_t c : columns) ASSERT_EQ(closed(c), iterated(c)) << times << " times";
      iterated = iterated.then(map);
    }
  }
}

TEST(ColumnMap, HugeRepeatsStopAtTheColumnLimitWithoutOverflow) {
  constexpr std::int64_t kMax = 2147483647;
  // scaled caps each product at kColumnLimit, so the nested repeats do not overflow and column 1
  // is sent to the limit.
  const ColumnMap far = ColumnMap::right(kMax).repeated(kMax).repeated(kMax).repeated(kMax);
  EXPECT_EQ(far(1), kColumnLimit);
  EXPECT_EQ(far.then(ColumnMap::left(5))(1), kColumnLimit - 5);
  // The left moves are capped the same way, and low stays 1, so the result comes back to column 1.
  EXPECT_EQ(far.then(ColumnMap::left(kMax).repeated(kMax).repeated(kMax))(1), 1);
  EXPECT_EQ(far.then(ColumnMap::to(119))(1), 119);
  // A move right and back again cancels out, however often it is repeated.
  const ColumnMap there_and_back = ColumnMap::right(kMax).then(ColumnMap::left(kMax));
  // right(kMax) then left(kMax) composes to shift 0 with high = kColumnLimit − kMax, so repeated
  // returns the map unchanged and 42 stays 42.
  EXPECT_EQ(there_and_back.repeated(kMax).repeated(kMax)(42), 42);
}

}  // namespace
}  // namespace obrantis
