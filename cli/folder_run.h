#pragma once
// One whole conversion in a folder: the run of the command line.

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>

#include "core/conversion.h"
#include "core/outcome.h"

namespace obrantis {

/// Converts the capture-history file on `in`: writes the console lines to
/// `out`, the work file and the model script into `dir`, warnings and a
/// diagnostic to `err`. Returns the exit status.
int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir);

/// The same for a capture-history file read from `in`, named `input_name` in diagnostics.
int run(std::istream& in, const std::string& input_name, std::ostream& out, std::ostream& err,
        const std::filesystem::path& dir);

/// The same, with the conversion record supplied by the caller, who can look
/// at the final tallies afterwards. `conv` must be freshly constructed.
int run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        Conversion& conv);

}  // namespace obrantis
