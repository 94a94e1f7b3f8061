#pragma once
// The converter as a command: the arguments it understands, and the hint it
// gives someone who would otherwise wait on a silent terminal.

#include <filesystem>
#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace obrantis {

/// The usage text that --help and -h print.
extern const std::string_view kUsage;

/// Runs the command with `args` (the arguments after the program's name),
/// GNU style. "--help" or "-h" prints the usage text, "--version" the
/// version; both read nothing, touch no file and give 0. One argument that
/// does not begin with "-" names the capture-history file to convert
/// instead of `in` ("-" names `in`); the two files are still written into
/// `dir`. A file that cannot be opened fails before anything else happens.
/// An unknown option or more than one file is a usage error: one line on
/// `err`, status 2, nothing read. When `in` is read and `input_is_terminal`,
/// a line on `err` first says where the file is read from and how typed
/// input ends. Returns the exit status.
int run_command(std::span<const std::string_view> args, bool input_is_terminal, std::istream& in,
                std::ostream& out, std::ostream& err, const std::filesystem::path& dir);

}  // namespace obrantis
