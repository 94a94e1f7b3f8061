#include "cli/command_line.h"

#include "cli/platform.h"
#include "cli/folder_run.h"

namespace obrantis {

const std::string_view kUsage =
    "Usage: obrantis < FILE\n"
    "\n"
    "Converts the capture-history file FILE, read from standard input, into a model\n"
    "script for the estimation program. It writes obrantis.out in the current folder\n"
    "and leaves the cohort tables in obrantis.tmp beside it.\n"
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
    "Exit status: 0 converted; 1 a record or the layout could not be read (format\n"
    "error, explained on standard error); 2 the conversion failed (message on\n"
    "standard error).\n"
    "\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "Any other arguments are ignored. See obrantis(1) and the README.\n";

int run_command(std::span<const std::string_view> args, bool input_is_terminal, std::istream& in,
                std::ostream& out, std::ostream& err, const std::filesystem::path& dir) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version")) {
    if (args[0] == "--version") {
      out << "obrantis " << OBRANTIS_VERSION << '\n';
    } else {
      out << kUsage;
    }
    out.flush();
    if (out) return kExitConverted;
    err << "obrantis: cannot write standard output\n";
    return kExitFailure;
  }
  if (input_is_terminal) {
    err << "obrantis: reading the capture-history file from standard input (obrantis < FILE; any arguments "
           "are ignored); end typed input with "
        << platform::end_of_input_keys() << '\n';
    err.flush();
  }
  return run(in, out, err, dir);
}

}  // namespace obrantis
