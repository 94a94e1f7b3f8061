/*
 * Turns the words after the program's name into one action: "import" as the first word hands the
 * rest to the import command, help and version print a text, one named file is opened and
 * converted, and otherwise `in` is converted. Options are read left to right and the first help,
 * version or unknown option ends the scan, before any file is counted or opened. After "--" every
 * word is a file name. Usage errors and files that cannot be opened give kExitFailure before run()
 * is reached.
 */
#include "cli/command_line.h"

#include <cstring>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/file_source.h"
#include "cli/folder_run.h"
#include "cli/platform.h"
#include "core/failure.h"
#include "cli/import_command.h"

namespace obrantis {

const std::string_view kUsage =
    "Usage: obrantis [FILE]\n"
    "\n"
    "Converts the capture-history file FILE (standard input when FILE is absent or -)\n"
    "into a model script for the estimation program. It writes obrantis.out in the\n"
    "current folder and leaves the cohort tables in obrantis.tmp beside it.\n"
    "\n"
    "The file begins with header lines, then holds one capture record per line:\n"
    "  TITLE text          the title of the study\n"
    "  FORMAT (layout)     where the codes and the frequency stand, e.g. (7I1,1X,I4)\n"
    "  PERIODS=n           the number of periods, 60 at most\n"
    "  PRED=c              the column of the marked flag M (optional)\n"
    "  INTERVALS=a,b,...   interval lengths; INTERVALS( k )=a,... starts at period k\n"
    "\n"
    "Example, a whole file of three lines:\n"
    "  FORMAT (3I1,I3)\n"
    "  PERIODS=3\n"
    "  110  5\n"
    "\n"
    "Records that may not say what was meant (cut records, a written 0 as the\n"
    "number of animals, codes above 2 beside code 2) are converted and warned about\n"
    "on standard error.\n"
    "\n"
    "Exit status: 0 converted; 1 a record or the layout could not be read (format\n"
    "error, explained on standard error); 2 the conversion failed (message on\n"
    "standard error), or the command line was wrong.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "See obrantis(1) and the README.\n"
    "Capture histories in other shapes become an input file: obrantis import --help\n";

namespace {

/// A command line that cannot be carried out: one line on `err`, status 2.
int usage_error(std::ostream& err, const std::string& problem) {
  // Flushed here so that the line is out before the status goes back to the caller.
  err << "obrantis: " << problem << " (see obrantis --help)\n";
  err.flush();
  return kExitFailure;
}

/// Converts the file at `name` in `dir`.
int convert_file(const std::string& name, std::ostream& out, std::ostream& err, const std::filesystem::path& dir) {
  platform::ReadFile file;
  // Before the work file is opened: a file that cannot be read touches nothing.
  if (const int error = open_named_file(file, name); error != 0) {
    err << "obrantis: cannot open " << name << ": " << std::strerror(error) << '\n';
    err.flush();
    return kExitFailure;
  }
  // The buffer and the stream both borrow `file`, which lives until run() has returned.
  FileSource source(file);
  std::istream in(&source);
  return run(in, name, out, err, dir);
}

}  // namespace

int run_command(std::span<const std::string_view> args, bool input_is_terminal, std::istream& in,
                std::ostream& out, std::ostream& err, const std::filesystem::path& dir) {
  // Only the first word is checked for "import", so "obrantis import --help" reaches that
  // command's help; "import" anywhere later is read as a file name.
  if (!args.empty() && args[0] == "import") return run_import_command(args.subspan(1), in, out, err);
  std::vector<std::string_view> files;
  bool options_end = false;
  for (const std::string_view arg : args) {
    // A lone "-" and any word without a leading '-' count as files; after "--" even "-h" does, so
    // "obrantis -- -h" converts a file named -h.
    if (options_end || arg == "-" || !arg.starts_with('-')) {
      files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      // Files are counted only after the scan, so "obrantis a b --help" prints the help, not the
      // error about two files.
      return print(kUsage, out, err);
    } else if (arg == "--version") {
      return print(std::string("obrantis ") + OBRANTIS_VERSION + "\n", out, err);
    } else {
      return usage_error(err, "unrecognized option '" + std::string(arg) + "'");
    }
  }
  if (files.size() > 1) {
    std::string named;
    // For the words a and b this builds "'a', 'b'", and the message reads "not 2 ('a', 'b')".
    for (const auto file : files) named += (named.empty() ? "'" : ", '") + std::string(file) + "'";
    return usage_error(err, "one capture-history file at a time, not " + std::to_string(files.size()) + " (" + named + ")");
  }
  // A named "-" falls through to `in`, as when no file is named.
  if (!files.empty() && files[0] != "-") return convert_file(std::string(files[0]), out, err, dir);
  // When input is piped there is no hint, so the stream on `err` holds only the conversion's own
  // messages.
  if (input_is_terminal) {
    err << "obrantis: reading the capture-history file from standard input (obrantis FILE reads a file); end "
           "typed input with "
        << platform::end_of_input_keys() << '\n';
    err.flush();
  }
  return run(in, out, err, dir);
}

}  // namespace obrantis
