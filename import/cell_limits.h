#pragma once
// The converter counts each cell of its tables (animals released, lost and
// next caught, by period and state) in 32 bits. Records that each fit can
// still fill a cell past that together; this finds such a cell before the
// file is written, so the import fails with a message in place of a file
// the converter would stop on.

#include <vector>

#include "import/history_tally.h"

namespace obrantis::import {

/// Throws RuntimeFailure naming the first cell that the records would fill
/// past 2147483647.
void check_cell_limits(const std::vector<HistoryTally::Record>& records, int periods);

}  // namespace obrantis::import
