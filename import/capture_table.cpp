#include "import/capture_table.h"

#include "core/failure.h"

namespace obrantis::import {

std::unique_ptr<RowReader> make_capture_table(ImportState& state) {
  fail(state.options.names.id + " and " + state.options.names.occasion + ": one row per capture is not read yet");
}

}  // namespace obrantis::import
