// Runs every reference case of the shared conformance folder: input, console
// output, exit status and the files left in the working folder, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "converter/converter.h"
#include "tests/scratch.h"

namespace obrantis {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

fs::path cases_dir() { return fs::path(OBRANTIS_SOURCE_DIR) / ".." / "shared" / "conformance"; }

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(cases_dir(), ec))
    if (entry.is_directory() && fs::exists(entry.path() / "input")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Says so, rather than passing in silence, when the reference cases are not
// beside the project.
TEST(Conformance, ReferenceCasesArePresent) {
  if (case_names().empty()) GTEST_SKIP() << "no reference cases in " << cases_dir();
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, MatchesReference) {
  const fs::path dir = cases_dir() / GetParam();
  testing::ScratchDir scratch;
  if (fs::exists(dir / "before")) {
    for (const auto& entry : fs::directory_iterator(dir / "before")) {
      if (entry.is_directory())
        fs::create_directory(scratch / entry.path().filename());
      else
        fs::copy_file(entry.path(), scratch / entry.path().filename());
      // The reference folder is read-only; the copies must be as writable as
      // the files a user leaves behind.
      fs::permissions(scratch / entry.path().filename(), fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::add);
    }
  }
  const auto result = testing::convert(*read_file(dir / "input"), scratch.path());

  EXPECT_EQ(std::to_string(result.status) + "\n", *read_file(dir / "expected" / "status"));
  EXPECT_EQ(result.out, *read_file(dir / "expected" / "stdout"));
  const std::string stderr_kind = *read_file(dir / "expected" / "stderr");
  if (stderr_kind.starts_with("empty"))
    EXPECT_EQ(result.err, "");
  else
    EXPECT_NE(result.err, "");

  // The conversion in memory gives the same bytes; its folder starts empty,
  // so the files are compared where this run wrote them.
  const ConversionResult memory = obrantis::convert(*read_file(dir / "input"));
  EXPECT_EQ(memory.status, result.status);
  EXPECT_EQ(memory.console, result.out);
  EXPECT_EQ(memory.diagnostics, result.err);
  if (result.status == kExitConverted) {
    EXPECT_EQ(memory.model_script, read_file(scratch / kModelScriptName));
    EXPECT_EQ(memory.work_file, read_file(scratch / kWorkFileName));
  } else {
    EXPECT_FALSE(memory.model_script.has_value());
  }

  for (const char* name : {kWorkFileName, kModelScriptName}) {
    const fs::path expected = dir / "expected" / name;
    const fs::path actual = scratch / name;
    if (fs::is_directory(expected)) {
      EXPECT_TRUE(fs::is_directory(actual)) << name;
    } else if (fs::exists(expected)) {
      EXPECT_EQ(read_file(actual), read_file(expected)) << name;
    } else {
      EXPECT_FALSE(fs::exists(actual)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reference, Conformance, ::testing::ValuesIn(case_names()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Conformance);

}  // namespace
}  // namespace obrantis
