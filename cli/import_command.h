#pragma once
// `obrantis import FILE [options]`: a capture-history file in any shape the
// importer reads, written on standard output as a complete obrantis input
// file, with a summary on standard error.

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "import/import.h"

namespace obrantis {

/// The text `obrantis import --help` prints.
extern const std::string_view kImportUsage;

/// The answers to a needed choice in the command line's words: the options that give each one.
std::string command_line_answers(const ImportChoice& choice);

/// Runs `obrantis import` with `args` (the arguments after "import"); FILE
/// "-" is `in`. Returns 0 when imported, 2 on a failure or a usage error.
int run_import_command(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
                       std::ostream& err);

}  // namespace obrantis
