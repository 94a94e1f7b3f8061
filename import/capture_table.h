#pragma once
// A table whose rows are captures: the animal's column (--id), the
// occasion's column (--occasion: whole numbers or dates), optionally a
// column that marks captures at which the animal was not released (--lost
// COLUMN=VALUE) and a group column (--group COLUMN=LEVEL). Each animal's
// captures become one history over the occasions of the whole file.

#include <memory>

#include "import/row_reader.h"

namespace obrantis::import {

std::unique_ptr<RowReader> make_capture_table(ImportState& state);

}  // namespace obrantis::import
