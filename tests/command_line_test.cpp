// The command around a conversion: --help, -h and --version, a file named on
// the command line, usage errors, and the hint for someone typing at a terminal.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/scratch.h"

namespace obrantis {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;

// The standard input of every run_with call and the input of the reference conversions. Several
// tests compare the unread rest against it to see whether anything was read.
constexpr const char* kPond = "TITLE Pond study\nFORMAT (3I1,I3)\nPERIODS=3\n110  5\n101 -2\n011  3\n";

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
  std::string unread;  // what the command left of standard input
};

// Runs the command with kPond as standard input and captures both output streams. `terminal` is
// passed through unchanged, and `dir` is where the output files appear, as the file checks below
// show.
CommandResult run_with(const std::vector<std::string_view>& args, bool terminal, const fs::path& dir) {
  std::istringstream in(kPond);
  std::ostringstream out;
  std::ostringstream err;
  CommandResult result;
  result.status = run_command(args, terminal, in, out, err, dir);
  result.out = out.str();
  result.err = err.str();
  // What the command left unread: all of kPond when input was never read, empty when it was read
  // to the end.
  result.unread.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

// Help and version return kExitConverted, write only to standard output, leave the input unread
// and the scratch directory empty.
TEST(CommandLine, HelpAndVersionReadNothingAndTouchNoFile) {
  const struct {
    std::string_view argument;
    std::string_view out_start;
  } cases[] = {{"--help", "Usage: obrantis [FILE]\n"}, {"-h", "Usage: obrantis [FILE]\n"}, {"--version", "obrantis "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    ScratchDir dir;
    const auto result = run_with({c.argument}, true, dir.path());
    EXPECT_EQ(result.status, kExitConverted);
    EXPECT_TRUE(result.out.starts_with(c.out_start)) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.unread, kPond);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  ScratchDir dir;
  const std::string version = run_with({"--version"}, false, dir.path()).out;
  // After "obrantis ", which is nine characters, the version holds only digits, dots and the line
  // feed.
  EXPECT_EQ(version.find_first_not_of("0123456789.\n", 9), std::string::npos) << version;
  // -h writes the whole usage text and nothing more, even when not at a terminal.
  EXPECT_EQ(run_with({"-h"}, false, dir.path()).out, kUsage);
}

TEST(CommandLine, UsageShowsAnExampleThatConverts) {
  const std::string_view usage = kUsage;
  const std::size_t start = usage.find("  FORMAT (3I1,I3)\n");
  ASSERT_NE(start, std::string_view::npos);
  std::string example;
  // Takes the FORMAT line and each following line indented by two blanks, strips those blanks and
  // stops at the first line without them; the resulting text must convert without errors.
  for (std::string_view rest = usage.substr(start); rest.starts_with("  ");) {
    const std::size_t end = rest.find('\n');
    example += std::string(rest.substr(2, end - 2)) + "\n";
    rest.remove_prefix(end + 1);
  }
  ScratchDir dir;
  const auto result = testing::convert(example, dir.path());
  EXPECT_EQ(result.status, kExitConverted) << example << result.err;
  EXPECT_EQ(result.err, "");
}

TEST(CommandLine, AFileArgumentIsConvertedInsteadOfStandardInput) {
  ScratchDir plain;
  const auto expected = testing::convert(kPond, plain.path());
  ScratchDir files;
  testing::write_file(files / "pond.txt", kPond);
  testing::write_file(files / "-pond.txt", kPond);
  const std::string pond = (files / "pond.txt").string();
  const std::string dashed = (files / "-pond.txt").string();
  // A named file replaces standard input, and "--" lets a name starting with a dash be read as a
  // file. "-" and no argument both read standard input. All four must give the same output and
  // files as converting kPond directly.
  const struct {
    std::vector<std::string_view> args;
    bool reads_standard_input;
  } cases[] = {{{pond}, false}, {{"--", dashed}, false}, {{"-"}, true}, {{}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args.back()));
    ScratchDir dir;
    const auto result = run_with(c.args, false, dir.path());
    EXPECT_EQ(result.status, kExitConverted);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, "");
    // Standard input is read to its end exactly when it is the source.
    EXPECT_EQ(result.unread.empty(), c.reads_standard_input);
    EXPECT_EQ(read_file(dir / kModelScriptName), read_file(plain / kModelScriptName));
    EXPECT_EQ(read_file(dir / kWorkFileName), read_file(plain / kWorkFileName));
  }
}

// Nothing is read and no file is touched: one line on standard error, status 2.
TEST(CommandLine, UsageErrorsAndUnopenableFilesTouchNothing) {
  ScratchDir files;
  // A file that cannot be opened is reported with the system's error text, so the expected
  // messages are built with strerror. The directory case runs only off Windows.
  const std::string missing = (files / "missing.txt").string();
  const std::string folder = files.path().string();
  // Options are matched with their case, and an option after a file name is still rejected. A
  // second file, even a second "-", is refused, and both names are listed.
  const struct {
    std::vector<std::string_view> args;
    std::string err;
  } cases[] = {
      {{"-v"}, "obrantis: unrecognized option '-v' (see obrantis --help)\n"},
      {{"--HELP"}, "obrantis: unrecognized option '--HELP' (see obrantis --help)\n"},
      {{"a.txt", "-x"}, "obrantis: unrecognized option '-x' (see obrantis --help)\n"},
      {{"a.txt", "b.txt"}, "obrantis: one capture-history file at a time, not 2 ('a.txt', 'b.txt') (see obrantis --help)\n"},
      {{"-", "-"}, "obrantis: one capture-history file at a time, not 2 ('-', '-') (see obrantis --help)\n"},
      {{missing}, "obrantis: cannot open " + missing + ": " + std::strerror(ENOENT) + "\n"},
#ifndef _WIN32
      {{folder}, "obrantis: cannot open " + folder + ": " + std::strerror(EISDIR) + "\n"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args.back()));
    ScratchDir dir;
    const auto result = run_with(c.args, true, dir.path());
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.unread, kPond);
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// At a terminal, reading standard input adds one line on standard error that names the source and
// says how to end typed input; a named file adds nothing. The conversion is the same in every
// case.
TEST(CommandLine, AtATerminalSaysWhereTheFileIsReadFromThenConverts) {
  ScratchDir plain;
  const auto expected = testing::convert(kPond, plain.path());
  ScratchDir files;
  testing::write_file(files / "pond.txt", kPond);
  const std::string pond = (files / "pond.txt").string();
  const struct {
    std::vector<std::string_view> args;
    bool hint;
  } cases[] = {{{}, true}, {{"-"}, true}, {{pond}, false}};
  for (const auto& c : cases) {
    ScratchDir dir;
    const auto result = run_with(c.args, true, dir.path());
    EXPECT_EQ(result.status, kExitConverted);
    EXPECT_EQ(result.out, expected.out);
    if (c.hint) {
      EXPECT_TRUE(result.err.starts_with("obrantis: reading the capture-history file from standard input "
                                         "(obrantis FILE reads a file); end typed input with "))
          << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    } else {
      EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(read_file(dir / kModelScriptName), read_file(plain / kModelScriptName));
  }
}

}  // namespace
}  // namespace obrantis
