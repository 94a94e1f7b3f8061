/*
 * Checks, before the file is written, the per-cell totals the converter will add up from the
 * records, and stops at the first cell that passes 2147483647. Two flat arrays, indexed through
 * the release and recapture lambdas, hold the animals released or lost and the animals next
 * caught, per state (first captures or recaptures) and per period.
 */
#include "import/cell_limits.h"

#include <cstdint>
#include <string>

#include "core/conversion.h"
#include "core/failure.h"
#include "import/code_map.h"

namespace obrantis::import {
namespace {

// The largest signed 32-bit value; the sums are kept in 64 bits so that going past it can be seen.
constexpr std::int64_t kMaxCell = 2147483647;

[[noreturn]] void fail_cell(const std::string& cell, std::int64_t animals) {
  fail("the records would put " + with_commas(animals) + " animals in one count of the converter's tables (" + cell +
       "), which holds at most " + with_commas(kMaxCell) + "; import fewer animals at once (e.g. one group)");
}

std::string state_name(int s) { return s == 0 ? "first captures" : "recaptures"; }

}  // namespace

void check_cell_limits(const std::vector<HistoryTally::Record>& records, int periods) {
  // [state][period][0 released, 1 lost], and [state][from][to] for the next captures.
  std::vector<std::int64_t> releases(2 * (kMaxPeriods + 1) * 2, 0);
  std::vector<std::int64_t> next(2 * (kMaxPeriods + 1) * (kMaxPeriods + 1), 0);
  const auto release = [&](int s, int i, int l) -> std::int64_t& { return releases[(s * (kMaxPeriods + 1) + i) * 2 + l]; };
  const auto recapture = [&](int s, int i, int j) -> std::int64_t& {
    return next[(s * (kMaxPeriods + 1) + i) * (kMaxPeriods + 1) + j];
  };
  for (const auto& record : records) {
    int previous = 0;
    int state = 0;
    for (int i = 1; i <= periods; ++i) {
      // Period 1 is the highest of the periods bits: with periods 3 and caught 0b101, periods 1
      // and 3 are captures.
      if (((record.caught >> (periods - i)) & 1U) == 0) continue;
      // Every capture after the first releases the animals of the previous capture and counts them
      // as next caught here; from then on they are recaptures.
      if (previous != 0) {
        if ((release(state, previous, 0) += record.animals) > kMaxCell) {
          fail_cell("released in period " + std::to_string(previous) + ", " + state_name(state),
                    release(state, previous, 0));
        }
        if ((recapture(state, previous, i) += record.animals) > kMaxCell) {
          fail_cell("released in period " + std::to_string(previous) + " and next caught in period " +
                        std::to_string(i) + ", " + state_name(state),
                    recapture(state, previous, i));
        }
        state = 1;
      }
      previous = i;
    }
    // The last capture releases or loses the animals; a record with no capture lands in period 0.
    const int l = record.lost ? 1 : 0;
    if ((release(state, previous, l) += record.animals) > kMaxCell) {
      fail_cell(std::string(record.lost ? "lost" : "released") + " in period " + std::to_string(previous) + ", " +
                    state_name(state),
                release(state, previous, l));
    }
  }
}

}  // namespace obrantis::import
