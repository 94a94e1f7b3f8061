#pragma once
// The twelve candidate models and the closing statement.

#include <ostream>

#include "core/conversion.h"

namespace obrantis {

/// Writes the twelve model blocks and "PROC TEST; PROC STOP;".
void write_model_catalogue(Conversion& conv, std::ostream& script);

}  // namespace obrantis
