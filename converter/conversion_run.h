#pragma once
// The steps of one conversion, in order, whatever its files are.

#include <istream>
#include <ostream>
#include <string>

#include "converter/run_files.h"
#include "core/conversion.h"

namespace obrantis {

/// Converts the capture-history file on `in`: the console lines to `out`,
/// warnings and a failure's diagnostic to `err`, the work file and the model
/// script to `files`; `input_name` names the input in diagnostics. `conv` must be freshly constructed; it holds the final
/// tallies afterwards. Returns the exit status; throws nothing but what the
/// streams or the allocator throw.
int run_conversion(Conversion& conv, std::istream& in, std::ostream& out, std::ostream& err, RunFiles& files,
                   const std::string& input_name = "standard input");

}  // namespace obrantis
