#include "script/cohorts.h"

#include <algorithm>
#include <array>
#include <span>

#include "script/dblank.h"
#include "text/format_texts.h"
#include "text/line_reader.h"

namespace obrantis {
namespace {

constexpr int kCellsPerRow = 20;

/// One release state's block: its state index in the tallies and its tag.
struct StateBlock {
  int state;
  const char* opening;  // "  /* m(" or "  /* u("
};

/// Marked state first, then unmarked.
constexpr std::array<StateBlock, 2> kBlocks{{{1, "  /* m("}, {0, "  /* u("}}};

void write_heading(const Conversion& conv, const StateBlock& block, int i, std::ostream& work) {
  // Cohort sizes grow their field rather than turn to asterisks; the loss
  // count stands in a comment and keeps its two columns.
  const Item size = Item::count(conv.nu(i, block.state, 0));
  const std::int32_t lost = conv.nu(i, block.state, 1);
  if (lost == 0) {
    write_format(work, formats::kCohortShort, {"COHORT=", size, block.opening, i, ")  */;"});
  } else {
    write_format(work, formats::kCohortLong,
                 {"COHORT=", size, block.opening, i, ") [", lost, "] */;"});
  }
}

/// The cells r(s, i, j) for j = i+1..NYRS, 20 to a row; a row is written for
/// every start k = i, i+20, ... up to NYRS, even when it holds no cell.
void write_cell_rows(const Conversion& conv, const StateBlock& block, int i, std::ostream& work) {
  const int nyrs = conv.nyrs;
  std::array<Item, kCellsPerRow> cells;
  for (int k = i; k <= nyrs; k += kCellsPerRow) {
    const int last = std::min(k + kCellsPerRow, nyrs);
    std::size_t n = 0;
    for (int j = k + 1; j <= last; ++j) cells[n++] = Item::count(conv.r(block.state, i, j));
    write_format(work, formats::kCellRow, std::span<const Item>(cells.data(), n));
  }
}

}  // namespace

void write_cohorts(const Conversion& conv, std::ostream& work) {
  for (const StateBlock& block : kBlocks) {
    for (int i = 1; i <= conv.nyrs - 1; ++i) {
      write_heading(conv, block, i, work);
      write_cell_rows(conv, block, i, work);
    }
  }
  write_format(work, formats::kLine, {" "});
}

void copy_cohorts(Conversion& conv, LineReader& work, std::ostream& script) {
  while (work.read(conv.buffer)) dblank(conv.buffer, script);
}

}  // namespace obrantis
