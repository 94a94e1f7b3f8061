/*
 * Runs the import subcommand: parse turns the arguments into ImportOptions, a FILE and a help
 * flag, throwing UsageError on misuse; run_import_command then opens FILE or takes standard input
 * and feeds import_blocks block by block through read_block. When the importer stops on an open
 * choice, command_line_answers spells out the options that would settle it, quoting values with
 * shell_word.
 */
#include "cli/import_command.h"

#include <cerrno>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/file_source.h"
#include "cli/platform.h"
#include "core/failure.h"
#include "import/import.h"

namespace obrantis {

const std::string_view kImportUsage =
    "Usage: obrantis import FILE [options] > INPUT\n"
    "\n"
    "Reads the capture histories in FILE (- for standard input) and writes a complete\n"
    "obrantis input file on standard output, one record per distinct history; a\n"
    "summary of what was read, and how each column was read, goes to standard error.\n"
    "The shape is recognised from the file: history strings with count columns\n"
    "(1101  3 0 ;), a table with a header row (comma, semicolon or tab between the\n"
    "cells), or codes per period (1 1 0 1). A reading is inferred only where one\n"
    "alone fits the whole file; otherwise the import stops and names the choices.\n"
    "\n"
    "  --group G          take count column G (number or name), or only the rows of a\n"
    "                     table whose column COLUMN holds LEVEL (--group COLUMN=LEVEL)\n"
    "  --pool             add up all count columns\n"
    "  --codes MAP        how to read each code, e.g. 0=0,1=1,2=lost,3-9=1:\n"
    "                     0 not caught, 1 caught, lost caught and not released;\n"
    "                     without a map only 0 and 1 are read\n"
    "  --shape S          read the file as histories, table or codes\n"
    "  --history COL      the history column of a table (name or number), or its\n"
    "                     period columns FIRST-LAST (numbers)\n"
    "  --count COL        the count column of a table or of codes per period; none:\n"
    "                     each row is one animal (the default in a table without a\n"
    "                     column named freq, frequency, count or n)\n"
    "  --counts N         the first N columns after a history string are counts, the\n"
    "                     rest are not read (covariates)\n"
    "  --id COL           one row per capture: the animal's column\n"
    "  --occasion COL     one row per capture: the occasion's column, a whole number\n"
    "                     or a date (2021-07-21, 7/21/2021 or 21/7/2021)\n"
    "  --occasion-by U    day, week (Monday to Sunday), month or year: the dates of\n"
    "                     one occasion; the intervals are counted in that unit\n"
    "  --date-order O     mdy or dmy, for dates such as 7/8/2021\n"
    "  --lost COL=VALUE   the rows whose column COL holds VALUE are animals not\n"
    "                     released (found dead, removed)\n"
    "  --title T          the title (at most 114 characters)\n"
    "  --intervals L      the interval lengths, e.g. 1,1,2.5\n"
    "  --help             show this text\n"
    "\n"
    "Example: obrantis import ed.inp --group 2 > females.txt && obrantis < females.txt\n"
    "         obrantis import captures.csv --id tag --occasion date --lost fate=dead\n"
    "Exit status: 0 imported; 2 the import failed (message on standard error).\n";

namespace {

constexpr int kExitImported = 0;
constexpr int kExitFailed = 2;

// Thrown by parse; run_import_command prints it with a pointer to --help and returns kExitFailed.
struct UsageError {
  std::string message;
};

struct Command {
  ImportOptions options;
  std::optional<std::string> file;
  bool help = false;
};

ImportShape shape_named(std::string_view name) {
  if (const auto shape = import_shape_named(name)) return *shape;
  throw UsageError{"--shape " + std::string(name) + ": write histories, table or codes"};
}

Command parse(std::span<const std::string_view> args) {
  Command command;
  // Names of options already taken, so repeating one, even as --group=1 and then --group 2, is
  // refused; --help and -h are not recorded and may repeat.
  std::vector<std::string> seen;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // After --, a lone - or any word not starting with a dash is FILE; a second such word is a
    // usage error.
    if (options_end || arg == "-" || !arg.starts_with("-")) {
      if (command.file) throw UsageError{"one FILE only, not also '" + std::string(arg) + "'"};
      command.file = std::string(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      command.help = true;
      continue;
    }
    // For --group=2 the name is --group and the value follows the =; without = the whole word is
    // the name and the value comes from the next argument.
    const auto equals = arg.find('=');
    const std::string name(arg.substr(0, equals));
    if (!arg.starts_with("--")) throw UsageError{"unknown option '" + std::string(arg) + "'"};
    for (const auto& other : seen) {
      if (other == name) throw UsageError{"the option " + name + " is given twice"};
    }
    seen.push_back(name);
    if (name == "--pool") {
      if (equals != std::string_view::npos) throw UsageError{"--pool takes no value"};
      command.options.pool = true;
      continue;
    }
    // Points at the option field to fill; --shape fills the local string first, which is converted
    // once its value is known.
    std::string* value = nullptr;
    ImportOptions& o = command.options;
    std::string shape;
    if (name == "--group") value = &o.group;
    else if (name == "--codes") value = &o.codes;
    else if (name == "--history") value = &o.history;
    else if (name == "--count") value = &o.count;
    else if (name == "--counts") value = &o.counts;
    else if (name == "--id") value = &o.id;
    else if (name == "--occasion") value = &o.occasion;
    else if (name == "--occasion-by") value = &o.occasion_by;
    else if (name == "--date-order") value = &o.date_order;
    else if (name == "--lost") value = &o.lost;
    else if (name == "--title") value = &o.title;
    else if (name == "--intervals") value = &o.intervals;
    else if (name == "--shape") value = &shape;
    else throw UsageError{"unknown option '" + name + "'"};
    // With =, the value is what follows it; otherwise the next argument is taken whatever it is,
    // so --title --pool sets the title to --pool.
    if (equals != std::string_view::npos) {
      *value = std::string(arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      *value = std::string(args[++i]);
    } else {
      throw UsageError{"the option " + name + " needs a value"};
    }
    if (value->empty()) throw UsageError{"the option " + name + " needs a value that is not empty"};
    if (name == "--shape") o.shape = shape_named(shape);
  }
  return command;
}

/// `value` as a shell word: as it is when it holds only characters a shell leaves alone, else in
/// single quotes.
std::string shell_word(std::string_view value) {
  // Plain needs at least one character, so an empty value becomes '' and stays a word of its own.
  const bool plain = !value.empty() && value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_.,=:/+-@%") == std::string_view::npos;
  if (plain) return std::string(value);
  std::string word = "'";
  for (const char c : value) {
    if (c == '\'') {
      // A quote closes the quoted part, adds an escaped quote and reopens it: it's becomes
      // 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

/// "--group 1 or --group 2": each answer as the option that gives it, the first few.
std::string alternatives(const ImportChoice& choice, const std::string& option, const std::string& prefix = "") {
  // For candidates 1, 2 and 3 with --group this gives --group 1, --group 2 or --group 3; with
  // eight, six are listed with commas only, then (or another of the 8).
  constexpr std::size_t kShown = 6;
  std::string text;
  const std::size_t n = choice.candidates.size();
  for (std::size_t k = 0; k < n && k < kShown; ++k) {
    if (k != 0) text += k + 1 == n ? " or " : ", ";
    text += option + " " + shell_word(prefix + choice.candidates[k].value);
  }
  if (n > kShown) text += " (or another of the " + std::to_string(n) + ")";
  return text;
}

}  // namespace

std::string command_line_answers(const ImportChoice& choice) {
  switch (choice.kind) {
    case ChoiceKind::count_column:
      // When choice.pool is false the columns are offered to --count; otherwise to --group, or
      // summed with --pool.
      if (!choice.pool) return "if it holds the animals of each line, name it with " + alternatives(choice, "--count");
      return "choose one with " + alternatives(choice, "--group") + ", or add them all up with --pool";
    case ChoiceKind::count_columns:
      return "if only the first columns are counts, say how many with " + alternatives(choice, "--counts");
    case ChoiceKind::group_level:
      // With subject sex and levels f and m this gives --group sex=f or --group sex=m.
      return "take the rows of one level with " + alternatives(choice, "--group", choice.subject + "=");
    case ChoiceKind::code_meanings: {
      std::string map;
      // Every code is listed: codes 0, 1 and 2 give the map 0=?,1=?,2=?, and since ? is not a
      // plain shell character the map is printed in single quotes.
      for (const auto& candidate : choice.candidates) map += (map.empty() ? "" : ",") + candidate.value + "=?";
      return "say what each code means with --codes " + shell_word(map) +
             ", each ? being 0 (not caught), 1 (caught) or lost (caught and not released)";
    }
    case ChoiceKind::history_columns:
      return "name the histories with " + alternatives(choice, "--history");
    case ChoiceKind::capture_columns:
      return "name the animal's and the occasion's columns with --id COLUMN --occasion COLUMN";
    case ChoiceKind::date_order:
      return "say how the dates are written with " + alternatives(choice, "--date-order");
  }
  return "";
}

namespace {

/// Reads the next block of `stream` into `buffer`: how many bytes, 0 at its end.
std::size_t read_block(std::istream& stream, const std::string& what, char* buffer, std::size_t size) {
  // Once a short read has set eof, later calls return 0 without touching the stream, which marks
  // the input's end for the caller.
  if (stream.eof()) return 0;
  errno = 0;
  stream.read(buffer, static_cast<std::streamsize>(size));
  const auto got = static_cast<std::size_t>(stream.gcount());
  // A final short block sets failbit together with eofbit, which is the normal end; failing
  // without eof is a read error.
  if (!stream && !stream.eof()) {
    const int error = errno;
    fail_io("read", what, error);
  }
  return got;
}

}  // namespace

int run_import_command(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
                       std::ostream& err) {
  Command command;
  try {
    command = parse(args);
    if (!command.help && !command.file) throw UsageError{"no FILE given (- reads standard input)"};
  } catch (const UsageError& usage) {
    err << "obrantis: import: " << usage.message << "; see 'obrantis import --help'\n";
    return kExitFailed;
  }
  if (command.help) return print(kImportUsage, out, err);
  const bool standard_input = *command.file == "-";
  const std::string what = standard_input ? "standard input" : *command.file;
  try {
    // The importer is given only the last path component, ed.inp for a/b/ed.inp, and an empty name
    // for standard input.
    command.options.source = standard_input ? "" : std::filesystem::path(*command.file).filename().string();
    // file, source and named are declared in this order so the stream is destroyed before its
    // buffer and the buffer before the file; the two optionals stay empty for standard input.
    platform::ReadFile file;
    std::optional<FileSource> source;
    std::optional<std::istream> named;
    if (!standard_input) {
      if (const int error = open_named_file(file, *command.file); error != 0) fail_io("open", what, error);
      source.emplace(file);
      named.emplace(&*source);
    }
    std::istream& stream = standard_input ? in : *named;
    // The importer pulls blocks through this callback; read_block's 0 marks the end, and a read
    // error goes to fail_io with the input's name.
    const ImportResult result = import_blocks(
        command.options, [&](char* buffer, std::size_t size) { return read_block(stream, what, buffer, size); });
    if (result.status != 0) {
      // Messages about an option or about the file itself name them already.
      const std::string_view message = result.failure;
      // Otherwise the input is named first, as in obrantis: import: data.csv: followed by the
      // message.
      const bool about_the_file = message.starts_with("-") || message.starts_with("cannot ");
      err << "obrantis: import: " << (about_the_file ? "" : what + ": ") << message;
      // When the importer stopped on an open choice, the options that settle it follow on the same
      // line.
      if (result.choice) err << "; " << command_line_answers(*result.choice);
      err << '\n';
      err.flush();
      return kExitFailed;
    }
    out << result.input_file;
    flush_checked(out, "standard output");
    err << result.summary;
    err.flush();
    return kExitImported;
  } catch (const RuntimeFailure& failure) {
    err << "obrantis: import: " << failure.what() << '\n';
  } catch (const std::bad_alloc&) {
    err << "obrantis: import: " << what << ": out of memory\n";
  }
  err.flush();
  return kExitFailed;
}

}  // namespace obrantis
