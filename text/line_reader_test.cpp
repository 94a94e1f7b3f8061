#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/failure.h"

namespace obrantis {
namespace {

constexpr std::size_t kBlock = LineReader::kBlockSize;

/// Every line of `input` as read into a field of `width` columns. The field
/// is filled with '#' before each read, so missing padding shows.
std::vector<std::string> read_lines(const std::string& input, std::size_t width) {
  std::istringstream in(input);
  LineReader reader(in, "standard input");
  std::vector<std::string> lines;
  std::string field;
  for (;;) {
    field.assign(width, '#');
    if (!reader.read(field)) break;
    lines.push_back(field);
    EXPECT_EQ(reader.line_number(), static_cast<long>(lines.size()));
  }
  EXPECT_EQ(field, std::string(width, '#')) << "end of input changed the field";
  return lines;
}

using Lines = std::vector<std::string>;

/// Every line of `input` as read_view gives it, its first 120 columns
/// padded with blanks as a record field holds them.
Lines read_views(const std::string& input) {
  std::istringstream in(input);
  LineReader reader(in, "standard input");
  Lines lines;
  const char* data = nullptr;
  std::size_t length = 0;
  while (reader.read_view(data, length)) {
    std::string line(data, std::min(length, LineReader::kRecordWidth));
    line.resize(LineReader::kRecordWidth, ' ');
    lines.push_back(line);
    EXPECT_EQ(reader.line_number(), static_cast<long>(lines.size()));
  }
  return lines;
}

struct TerminatorCase {
  std::string input;
  Lines lines;  // whole, as they stand in the input
};

/// `lines` as a field of `width` columns holds them.
Lines fitted(const Lines& lines, std::size_t width) {
  Lines fit;
  for (std::string line : lines) {
    line.resize(width, ' ');
    fit.push_back(line);
  }
  return fit;
}

/// Every case read into fields of 4 columns and of 120, the record width,
/// which lines that end inside a block reach by a path of their own.
void check_terminators(const std::vector<TerminatorCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (const std::size_t width : {std::size_t{4}, LineReader::kRecordWidth}) {
      EXPECT_EQ(read_lines(cases[i].input, width), fitted(cases[i].lines, width))
          << "case " << i << ", width " << width;
    }
    EXPECT_EQ(read_views(cases[i].input), fitted(cases[i].lines, LineReader::kRecordWidth)) << "case " << i;
  }
}

TEST(LineReader, EndsLinesAtLfCrlfAndLoneCr) {
  const std::vector<TerminatorCase> cases = {
      {"ab\ncd\r\nef\rgh", {"ab", "cd", "ef", "gh"}},
      {"a\r\r\nb\n\rc", {"a", "", "b", "", "c"}},
      {"\n\r\n\r", {"", "", ""}},
      {"last", {"last"}},
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {"", {}},
      {std::string("x\ty\0", 4) + "\n\n", {std::string("x\ty\0", 4), ""}},
  };
  check_terminators(cases);
}

TEST(LineReader, TerminatorSplitAcrossBlocksIsOneTerminator) {
  // The first line fills the first block up to its last byte, a CR.
  const std::string x(kBlock - 1, 'x');
  const std::string head = x + "\r";
  // A short line whose copy would reach past the end of the block.
  const std::string near_end = std::string(kBlock - 11, 'z') + "\n";
  const std::vector<TerminatorCase> cases = {
      {head + "\nnext\n", {x, "next"}},
      {head + "next", {x, "next"}},
      {head + "\rnext", {x, "", "next"}},
      {head, {x}},
      {head + "\n", {x}},
      {std::string(kBlock, 'y'), {std::string(kBlock, 'y')}},
      {std::string(kBlock - 1, 'y') + "\n\n", {std::string(kBlock - 1, 'y'), ""}},
      {near_end + "short\nnext\n", {std::string(kBlock - 11, 'z'), "short", "next"}},
  };
  check_terminators(cases);
}

TEST(LineReader, LongLineKeepsFirstColumnsAndNextReadReturnsNextLine) {
  std::string line;
  for (int i = 0; i < 130; ++i) line += static_cast<char>('A' + i % 26);
  EXPECT_EQ(read_lines(line + "\nnext\n", 120),
            (Lines{line.substr(0, 120), "next" + std::string(116, ' ')}));
  EXPECT_EQ(read_views(line + "\nnext\n"), read_lines(line + "\nnext\n", 120));
}

TEST(LineReader, LongLineEndedByLoneCrLosesNoLine) {
  const std::string long_line(130, 'L');
  EXPECT_EQ(read_lines(long_line + "\rB\rC\r\nD\r", 3), (Lines{"LLL", "B  ", "C  ", "D  "}));
  EXPECT_EQ(read_lines(long_line + "\r\nB", 3), (Lines{"LLL", "B  "}));
}

TEST(LineReader, HundredThousandCharacterLine) {
  std::string huge(100'000, 'h');
  huge[0] = 'H';
  EXPECT_EQ(read_lines(huge + "\rnext\n", 4), (Lines{"Hhhh", "next"}));
  EXPECT_EQ(read_lines(huge + "\nnext", 4), (Lines{"Hhhh", "next"}));
  EXPECT_EQ(read_lines(huge, 4), (Lines{"Hhhh"}));
  EXPECT_EQ(read_lines("a\n" + huge + "\r\n", 1024),
            (Lines{"a" + std::string(1023, ' '), "H" + std::string(1023, 'h')}));
}

TEST(LineReader, ManyLinesAcrossBlocksKeepTheirCountAndContent) {
  std::string input;
  const char* const terminators[] = {"\r\n", "\n", "\r"};
  for (int i = 1; i <= 32'005; ++i) input += std::to_string(i) + terminators[i % 3];
  EXPECT_EQ(read_views(input), read_lines(input, LineReader::kRecordWidth));
  for (const std::size_t width : {std::size_t{6}, LineReader::kRecordWidth}) {
    const Lines lines = read_lines(input, width);
    ASSERT_EQ(lines.size(), 32'005u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string expected = std::to_string(i + 1);
      expected.resize(width, ' ');
      ASSERT_EQ(lines[i], expected) << "line " << i + 1 << ", width " << width;
    }
  }
}

// Lines of every length up to past two windows of terminator bits, so that
// terminators fall on every byte of a window and lines span several.
TEST(LineReader, LinesOfEveryLengthEndWhereTheirTerminatorsStand) {
  std::string input;
  Lines expected;
  const char* const terminators[] = {"\n", "\r\n", "\r"};
  for (std::size_t length = 0; length <= 140; ++length) {
    std::string line(length, static_cast<char>('a' + length % 26));
    input += line + terminators[length % 3];
    line.resize(LineReader::kRecordWidth, ' ');
    expected.push_back(line);
  }
  EXPECT_EQ(read_views(input), expected);
  EXPECT_EQ(read_lines(input, LineReader::kRecordWidth), expected);
}

TEST(LineReader, VectorTerminatorSearchAgreesWithTheBytewiseOne) {
  std::string bytes(64, 'x');
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      bytes.assign(64, k % 2 == 0 ? '\n' : ' ');
      bytes[k] = static_cast<char>(byte);
      ASSERT_EQ(terminator_bits(bytes.data()), terminator_bits_bytewise(bytes.data())) << byte << " at " << k;
    }
  }
}

// The next stream starts afresh: nothing left of the last one, not even a
// CR that ended its last line at a block's end, and line numbers from 1.
TEST(LineReader, RestartReadsTheNextStreamFromItsFirstLine) {
  std::istringstream first(std::string(kBlock - 1, 'x') + "\r" + "\nleft over\n");
  std::istringstream second("\nsecond\n");
  LineReader reader(first, "first");
  std::string field(4, '#');
  ASSERT_TRUE(reader.read(field));
  reader.restart(second, "second");
  EXPECT_TRUE(reader.read(field));
  EXPECT_EQ(field, "    ");
  EXPECT_EQ(reader.line_number(), 1);
  EXPECT_TRUE(reader.read(field));
  EXPECT_EQ(field, "seco");
  EXPECT_FALSE(reader.read(field));
}

TEST(LineReader, EndOfInputKeepsFieldAndCount) {
  std::istringstream in("only\n");
  LineReader reader(in, "standard input");
  std::string field(6, '#');
  ASSERT_TRUE(reader.read(field));
  EXPECT_EQ(field, "only  ");
  EXPECT_FALSE(reader.read(field));
  EXPECT_FALSE(reader.read(field));
  EXPECT_EQ(field, "only  ");
  EXPECT_EQ(reader.line_number(), 1);
}

/// A stream buffer whose device fails: every attempt to read throws.
class FailingBuffer : public std::streambuf {
 protected:
  int_type underflow() override { throw std::runtime_error("device gone"); }
};

TEST(LineReader, UnreadableStreamIsRuntimeFailure) {
  FailingBuffer buffer;
  std::istream in(&buffer);
  LineReader reader(in, "standard input");
  std::string field(4, '#');
  try {
    reader.read(field);
    FAIL() << "no runtime failure";
  } catch (const RuntimeFailure& failure) {
    EXPECT_STREQ(failure.what(), "cannot read standard input");
  }
  EXPECT_EQ(field, "####");
}

}  // namespace
}  // namespace obrantis
