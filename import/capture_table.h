#pragma once
// A table whose rows are captures: the animal's column (--id), the
// occasion's column (--occasion: whole numbers or dates), optionally a
// column that marks captures at which the animal was not released (--lost
// COLUMN=VALUE) and a group column (--group COLUMN=LEVEL). Each animal's
// captures become one history over the occasions of the whole file, and the
// intervals are the differences between the occasions.
//
// Memory grows with the animals, not the rows: an entry of 32 bytes an
// animal (its ID when of 12 bytes at most, the occasions caught and lost at,
// its group level) in a hash table kept at most three quarters full, so 43 to
// 85 bytes an animal, plus the bytes of longer IDs; while the table doubles,
// the old one is held too.

#include <memory>

#include "import/row_reader.h"

namespace obrantis::import {

std::unique_ptr<RowReader> make_capture_table(ImportState& state);

}  // namespace obrantis::import
