#include "cli/file_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/scratch.h"

namespace obrantis {
namespace {

using testing::read_file;
using testing::ScratchDir;

constexpr std::size_t kBlock = std::size_t{1} << 14;

/// Writes `text` through `through` into the file at `path`, which holds
/// `older` first; half of it by single characters, half as one piece.
void write_over(FileText& through, const std::filesystem::path& path, const std::string& older,
                const std::string& text) {
  std::ofstream(path, std::ios::binary) << older;
  platform::KeptFile file;
  ASSERT_EQ(file.open(path), 0);
  through.begin(file);
  std::ostream out(&through);
  const std::size_t half = text.size() / 2;
  for (std::size_t k = 0; k < half; ++k) out.put(text[k]);
  out.write(text.data() + half, static_cast<std::streamsize>(text.size() - half));
  EXPECT_EQ(through.finish(), 0);
  EXPECT_EQ(file.close(), 0);
}

// Texts shorter and longer than the block and than the older content, one
// FileText serving each file in turn.
TEST(FileText, FileHoldsItsNewTextAloneWhateverTheSizes) {
  ScratchDir dir;
  FileText text;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 5}) {
    for (const std::size_t older : {std::size_t{0}, std::size_t{10}, 5 * kBlock}) {
      std::string written;
      for (std::size_t k = 0; k < size; ++k) written += static_cast<char>('a' + k % 26);
      const auto path = dir / ("file-" + std::to_string(size) + "-" + std::to_string(older));
      write_over(text, path, std::string(older, 'o'), written);
      EXPECT_EQ(read_file(path), written) << size << " over " << older;
    }
  }
}

TEST(FileText, FileNotFinishedKeepsItsOlderContentUntilTheBlockFills) {
  ScratchDir dir;
  const auto path = dir / "kept";
  std::ofstream(path, std::ios::binary) << "older";
  {
    platform::KeptFile file;
    ASSERT_EQ(file.open(path), 0);
    FileText text;
    text.begin(file);
    std::ostream(&text) << "new text that a failed run leaves unwritten";
  }
  EXPECT_EQ(read_file(path), "older");
}

}  // namespace
}  // namespace obrantis
