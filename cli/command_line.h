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

/// Runs the command with `args` (the arguments after the program's name).
/// "--help" or "-h" as the only argument prints the usage text, "--version"
/// the version; both read nothing, touch no file and give 0. Any other
/// arguments are ignored and the file on `in` is converted in `dir`; when
/// `input_is_terminal`, a line on `err` first says where the file is read
/// from and how typed input ends. Returns the exit status.
int run_command(std::span<const std::string_view> args, bool input_is_terminal, std::istream& in,
                std::ostream& out, std::ostream& err, const std::filesystem::path& dir);

}  // namespace obrantis
