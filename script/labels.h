#pragma once
// The LABELS; section and the label table.

#include <ostream>

#include "core/conversion.h"

namespace obrantis {

/// Writes the LABELS; section and fills conv's label table.
void write_labels(Conversion& conv, std::ostream& script);

}  // namespace obrantis
