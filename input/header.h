#pragma once
// The header stage: title, record layout, marked-flag column, NYRS, NPAR and
// interval lengths from the header directives.

#include <ostream>

#include "core/conversion.h"
#include "text/line_reader.h"

namespace obrantis {

/// Reads, upper-cases and echoes header lines from `in` and applies their
/// directives to `conv`. Returns true when the first capture record stands in
/// `conv.line`; false when the input ended inside the header. A value that
/// cannot be read, and a header without any line that meets the PERIODS rule,
/// are runtime failures.
bool read_header(Conversion& conv, LineReader& in, std::ostream& out);

}  // namespace obrantis
