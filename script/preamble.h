#pragma once
// The title, model and interval statements that open the model script.

#include <ostream>

#include "core/conversion.h"

namespace obrantis {

void write_preamble(Conversion& conv, std::ostream& script);

}  // namespace obrantis
