// Whole conversions, in-process, in a scratch folder: the console, the exit
// status and what happens to the work file and the model script.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <streambuf>

#include "tests/scratch.h"

namespace obrantis {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Three records under a format of three one-column period flags and a three-column count; the
// title is in mixed case on purpose.
constexpr const char* kPond =
    "TITLE Pond study\n"
    "FORMAT (3I1,I3)\n"
    "PERIODS=3\n"
    "110  5\n"
    "101 -2\n"
    "011  3\n";

// Builds the expected echo of a header line: "INPUT:" and then the line padded with blanks to 70
// columns. For example, "PERIODS=3" has 9 characters and gets 61 blanks.
std::string echo(const std::string& line) { return "INPUT:" + line + std::string(70 - line.size(), ' ') + "\n"; }

TEST(Run, PondStudyEndToEnd) {
  ScratchDir dir;
  const auto result = convert(kPond, dir.path());
  EXPECT_EQ(result.status, kExitConverted);
  EXPECT_EQ(result.err, "");
  // The echoed title comes out upper-cased. The summary line counts the three data records.
  EXPECT_EQ(result.out, echo("TITLE POND STUDY") + echo("FORMAT (3I1,I3)") + echo("PERIODS=3") +
                            echo("110  5") + "           3  records read\n");
  // The work file holds fixed-width fields: each cohort count right-aligned in six columns and
  // each cell in four columns followed by ":;". A line holding one blank closes it.
  EXPECT_EQ(read_file(dir / kWorkFileName),
            "COHORT=     0  /* m(  1)  */;\n"
            "   0:;   0:;\n"
            "COHORT=     5  /* m(  2)  */;\n"
            "   0:;\n"
            "COHORT=     7  /* u(  1)  */;\n"
            "   5:;   2:;\n"
            "COHORT=     3  /* u(  2)  */;\n"
            "   3:;\n"
            " \n");
  const auto script = read_file(dir / kModelScriptName);
  ASSERT_TRUE(script);
  // The model script repeats the cohort tables without padding. NPAR and NYRS are zero-filled to
  // three and two digits.
  EXPECT_TRUE(script->starts_with(
      "PROC TITLE POND STUDY;\n"
      "PROC MODEL NPAR=006 NYRS=03 ADDCELL;\n"
      "COHORT=0 /* m(  1)  */;\n"
      "0:;0:;\n"
      "COHORT=5 /* m(  2)  */;\n"
      "0:;\n"
      "COHORT=7 /* u(  1)  */;\n"
      "5:;2:;\n"
      "COHORT=3 /* u(  2)  */;\n"
      "3:;\n"
      " LABELS;\n"
      "S(1)=PHI(1);\n"))
      << *script;
  // Only the start and the end of the script are pinned; the lines in between are not compared.
  EXPECT_TRUE(script->ends_with("\n PROC TEST; PROC STOP;\n"));
}

// The old files are far longer than a new run writes. Matching their tails shows that each file is
// cut to its new length, not overwritten in place over old bytes.
TEST(Run, CompleteRunReplacesLongerOldFiles) {
  ScratchDir dir;
  const std::string old(100000, 'x');
  write_file(dir / kWorkFileName, old);
  write_file(dir / kModelScriptName, old);
  ASSERT_EQ(convert(kPond, dir.path()).status, kExitConverted);
  EXPECT_TRUE(read_file(dir / kWorkFileName)->ends_with("   3:;\n \n"));
  EXPECT_TRUE(read_file(dir / kModelScriptName)->ends_with(" PROC TEST; PROC STOP;\n"));
}

// A run that stops before the cohort tables in an empty folder leaves an
// empty work file and no model script. (Old files: see the fault table.)
TEST(Run, EarlyStopInAFreshFolder) {
  // The inputs are an unclosed FORMAT parenthesis, a PERIODS value that is not a number, and empty
  // input.
  for (const char* input : {"FORMAT (3I1,I3\nPERIODS=3\n110  5\n", "PERIODS=x\n", ""}) {
    SCOPED_TRACE(input);
    ScratchDir dir;
    EXPECT_NE(convert(input, dir.path()).status, kExitConverted);
    // An empty string rather than nullopt: the work file exists but holds nothing.
    EXPECT_EQ(read_file(dir / kWorkFileName), "");
    EXPECT_FALSE(fs::exists(dir / kModelScriptName));
  }
}

TEST(Run, FolderWhereFilesCannotBeCreated) {
  ScratchDir dir;
  // A subfolder that does not exist, so the work file cannot be opened. Nothing at all reaches the
  // console output.
  const auto result = convert(kPond, dir / "no-such-folder");
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "obrantis: cannot create or open obrantis.tmp: No such file or directory\n");
}

/// A stream buffer that fails every read or write, as a broken pipe or a
/// full disk would.
class BrokenBuf : public std::streambuf {
 protected:
  // Reading throws. Writing reports end of file one character at a time, or zero characters for a
  // bulk write.
  int_type underflow() override { throw std::ios_base::failure("read error"); }
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Run, StandardOutputThatCannotBeWrittenLeavesFilesAlone) {
  ScratchDir dir;
  write_file(dir / kModelScriptName, "old model script\n");
  BrokenBuf broken;
  std::ostream out(&broken);
  std::istringstream in(kPond);
  std::ostringstream err;
  EXPECT_EQ(run(in, out, err, dir.path()), kExitFailure);
  EXPECT_TRUE(err.str().starts_with("obrantis: cannot write standard output")) << err.str();
  // When standard output fails, the existing model script is kept byte for byte.
  EXPECT_EQ(read_file(dir / kModelScriptName), "old model script\n");
}

TEST(Run, StandardInputThatCannotBeRead) {
  ScratchDir dir;
  BrokenBuf broken;
  std::istream in(&broken);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run(in, out, err, dir.path()), kExitFailure);
  EXPECT_TRUE(err.str().starts_with("obrantis: cannot read standard input")) << err.str();
  // Even with unreadable input, the work file is created and left empty.
  EXPECT_EQ(read_file(dir / kWorkFileName), "");
}

}  // namespace
}  // namespace obrantis
