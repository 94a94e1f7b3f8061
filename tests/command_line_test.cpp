// The command around a conversion: --help, -h and --version, arguments that
// are ignored, and the hint for someone typing at a terminal.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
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

constexpr const char* kPond = "TITLE Pond study\nFORMAT (3I1,I3)\nPERIODS=3\n110  5\n101 -2\n011  3\n";

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
  std::string unread;  // what the command left of standard input
};

CommandResult run_with(const std::vector<std::string_view>& args, bool terminal, const fs::path& dir) {
  std::istringstream in(kPond);
  std::ostringstream out;
  std::ostringstream err;
  CommandResult result;
  result.status = run_command(args, terminal, in, out, err, dir);
  result.out = out.str();
  result.err = err.str();
  result.unread.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

TEST(CommandLine, HelpAndVersionReadNothingAndTouchNoFile) {
  const struct {
    std::string_view argument;
    std::string_view out_start;
  } cases[] = {{"--help", "Usage: obrantis < FILE\n"}, {"-h", "Usage: obrantis < FILE\n"}, {"--version", "obrantis "}};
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
  EXPECT_EQ(version.find_first_not_of("0123456789.\n", 9), std::string::npos) << version;
  EXPECT_EQ(run_with({"-h"}, false, dir.path()).out, kUsage);
}

TEST(CommandLine, UsageShowsAnExampleThatConverts) {
  const std::string_view usage = kUsage;
  const std::size_t start = usage.find("  FORMAT (3I1,I3)\n");
  ASSERT_NE(start, std::string_view::npos);
  std::string example;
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

TEST(CommandLine, OtherArgumentsAreIgnored) {
  ScratchDir plain;
  const auto expected = testing::convert(kPond, plain.path());
  const std::vector<std::vector<std::string_view>> lists = {
      {}, {"myfile.inp"}, {"--help", "--version"}, {"-v"}, {"--HELP"}, {""}};
  for (const auto& args : lists) {
    SCOPED_TRACE(args.empty() ? "(none)" : std::string(args[0]));
    ScratchDir dir;
    const auto result = run_with(args, false, dir.path());
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(dir / kModelScriptName), read_file(plain / kModelScriptName));
  }
}

TEST(CommandLine, AtATerminalSaysWhereTheFileIsReadFromThenConverts) {
  ScratchDir plain;
  const auto expected = testing::convert(kPond, plain.path());
  for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{}, {"myfile.inp"}}) {
    ScratchDir dir;
    const auto result = run_with(args, true, dir.path());
    EXPECT_EQ(result.status, kExitConverted);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_TRUE(result.err.starts_with("obrantis: reading the capture-history file from standard input "
                                       "(obrantis < FILE; any arguments are ignored); end typed input with "))
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_EQ(read_file(dir / kModelScriptName), read_file(plain / kModelScriptName));
  }
}

}  // namespace
}  // namespace obrantis
