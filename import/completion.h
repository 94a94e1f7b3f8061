#pragma once
// The end of every import, whether its rows came from a file's text or from
// columns in memory: the checks that need every row, the input file and the
// summary; and a failure turned into a result that carries the reading so
// far and, for a needed choice, the choice.

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/failure.h"
#include "import/import.h"
#include "import/import_state.h"
#include "import/summary.h"

namespace obrantis::import {

/// The result of an import whose rows were all read into `state`. Throws
/// RuntimeFailure where the rows need a choice or cannot be written.
ImportResult complete(ImportState& state, const std::vector<std::string>& given_intervals, ImportReading reading,
                      SummaryFigures figures);

/// Checks the options that do not depend on the data; returns the interval lengths given.
/// Throws RuntimeFailure on an option that cannot be used.
std::vector<std::string> checked_options(const ImportOptions& options);

/// The result of a failed import.
ImportResult failed(const std::exception& failure, ImportReading reading);

/// Runs `import` and turns its failure into a result that carries the reading `so_far` gives.
template <typename Import, typename SoFar>
ImportResult guarded(Import&& import, SoFar&& so_far) noexcept {
  try {
    return import();
  } catch (const RuntimeFailure& failure) {
    ImportReading reading;
    try {
      reading = so_far();
    } catch (const std::exception&) {
      // The failure matters more than the reading of a half-read input.
    }
    return failed(failure, std::move(reading));
  } catch (const std::bad_alloc&) {
    ImportResult result;
    result.status = 2;
    result.failure = "out of memory";
    return result;
  } catch (const std::exception& other) {
    ImportResult result;
    result.status = 2;
    result.failure = std::string("the import failed: ") + other.what();
    return result;
  }
}

}  // namespace obrantis::import
