#pragma once
// The cohort tables: written to the work file, then copied into the model script.

#include <ostream>

#include "core/conversion.h"
#include "text/line_reader.h"

namespace obrantis {

/// Writes the marked-state block, the unmarked-state block and the closing
/// blank line to the work file.
void write_cohorts(const Conversion& conv, std::ostream& work);

/// Copies the work file, read through `work`, into the model script, each
/// line through dblank, using the line buffer.
void copy_cohorts(Conversion& conv, LineReader& work, std::ostream& script);

}  // namespace obrantis
