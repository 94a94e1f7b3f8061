// The bundled examples convert to exactly the model scripts shipped beside
// them, in a folder and in memory.

#include <gtest/gtest.h>

#include <filesystem>

#include "converter/converter.h"
#include "tests/scratch.h"

namespace obrantis {
namespace {

namespace fs = std::filesystem;

TEST(Examples, ConvertToTheShippedModelScripts) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(OBRANTIS_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const auto expected = testing::read_file(fs::path(entry.path()).replace_extension(".out"));
    ASSERT_TRUE(expected) << "no model script beside the example";
    testing::ScratchDir dir;
    const auto result = testing::convert(*testing::read_file(entry.path()), dir.path());
    EXPECT_EQ(result.status, kExitConverted);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing::read_file(dir / kModelScriptName), expected);
    // In memory: the same bytes, files and console alike.
    const ConversionResult memory = obrantis::convert(*testing::read_file(entry.path()));
    EXPECT_EQ(memory.model_script, expected);
    EXPECT_EQ(memory.work_file, testing::read_file(dir / kWorkFileName));
    EXPECT_EQ(memory.console, result.out);
    ++examples;
  }
  EXPECT_GE(examples, 2);
}

}  // namespace
}  // namespace obrantis
