// The text layer: byte-order marks, UTF-16 and every kind of line end, the
// same lines whatever the blocks the bytes arrive in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "import/comments.h"
#include "import/line_splitter.h"
#include "import/text_decoder.h"

namespace obrantis::import {
namespace {

/// The lines of `bytes` fed in blocks of `block` bytes.
std::vector<std::string> lines_of(const std::string& bytes, std::size_t block) {
  // Each decoded view is passed to the splitter before the next decode call. A UTF-16 view points
  // into the decoder's own buffer, and that buffer lasts only until the next call.
  TextDecoder decoder;
  LineSplitter splitter;
  std::vector<std::string> lines;
  const auto keep = [&](std::string_view line) { lines.emplace_back(line); };
  // substr cuts the last block short. For example, 10 bytes in blocks of 4 arrive as 4, 4 and 2.
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    splitter.feed(decoder.decode(std::string_view(bytes).substr(at, block)), keep);
  }
  // The decoder's held-back text goes to the splitter before splitter.finish, so it still joins
  // the last line.
  splitter.feed(decoder.finish(), keep);
  splitter.finish(keep);
  return lines;
}

// Each ASCII character is paired with a zero byte, low byte first when `little` is set, after the
// matching byte-order mark. For example, "1" little-endian is mark, '1', '\0'.
std::string utf16(const std::string& ascii, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : ascii) {
    bytes += little ? c : '\0';
    bytes += little ? '\0' : c;
  }
  return bytes;
}

TEST(TextDecoder, EveryEncodingAndLineEndGivesTheSameLinesInAnyBlocks) {
  // The empty middle line checks that "\r\r" and "\n\r\n" each count as two line ends. Inputs
  // without a final line end must still give "0110 -1".
  const std::vector<std::string> expected = {"1101 3", "", "0110 -1"};
  const std::vector<std::string> inputs = {
      "1101 3\n\n0110 -1\n",       "1101 3\r\n\r\n0110 -1\r\n", "1101 3\r\r0110 -1\r",
      "1101 3\n\r\n0110 -1",       "\xEF\xBB\xBF" "1101 3\n\n0110 -1\n",
      utf16("1101 3\r\n\r\n0110 -1\r\n", true), utf16("1101 3\n\n0110 -1", false)};
  for (const auto& input : inputs) {
    // Every block size from 1 to the whole input is tried. This splits a mark, a UTF-16 unit and a
    // CR LF pair at every possible point.
    for (std::size_t block = 1; block <= input.size(); ++block) {
      EXPECT_EQ(lines_of(input, block), expected) << "block " << block << " of " << testing::PrintToString(input);
    }
  }
}

TEST(TextDecoder, Utf16BeyondAsciiBecomesUtf8) {
  // "é" and U+1F600 (a surrogate pair), little-endian.
  const std::string bytes = std::string("\xFF\xFE\xE9\x00\x3D\xD8\x00\xDE", 8);
  EXPECT_EQ(lines_of(bytes, 3), std::vector<std::string>{"\xC3\xA9\xF0\x9F\x98\x80"});
}

TEST(TextDecoder, RefusesWhatItCannotReadAndSaysWhy) {
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {std::string("\xFF\xFE\x00\x00" "1\x00\x00\x00", 8), "the file is UTF-32 text"},
      {std::string("\xFF\xFE" "1", 3), "UTF-16 text with an odd number of bytes"},
      {std::string("\xFF\xFE" "1\x00\x3D\xD8" "1", 7), "UTF-16 text with an odd number of bytes"},
      // An even count: the last unit is a high surrogate whose low one never comes.
      {std::string("\xFF\xFE" "1\x00\x3D\xD8", 6),
       "an unpaired surrogate (the high surrogate D83D at the end of the file, where a low surrogate DC00-DFFF must "
       "follow it)"},
      {std::string("\xFE\xFF\xD8\x3D\x00" "1", 6), "an unpaired surrogate (the high surrogate D83D followed by 0031"},
      {std::string("\xFF\xFE\x00\xDC", 4),
       "an unpaired surrogate (the low surrogate DC00 with no high surrogate D800-DBFF before it)"},
  };
  for (const auto& c : cases) {
    // Blocks of 1, 2 and the whole input make the same failure appear whether the bad unit arrives
    // split, alone or in one piece.
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, c.bytes.size()}) {
      try {
        lines_of(c.bytes, block);
        // Reaching this line means nothing was thrown, so the input was wrongly read.
        ADD_FAILURE() << "read " << testing::PrintToString(c.bytes);
      } catch (const RuntimeFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find(c.says), std::string::npos) << failure.what();
      }
    }
  }
}

TEST(CommentStripper, BlanksCommentsAndKeepsColumns) {
  // Comments become blanks of the same width, so the fields after them keep their columns. A
  // comment still open at a line's end carries into the next strip call.
  CommentStripper comments;
  std::string scratch;
  bool had = false;
  EXPECT_EQ(comments.strip("1101 3;", 1, scratch, had), "1101 3;");
  EXPECT_FALSE(had);
  EXPECT_EQ(comments.strip("/* bird 12 */ 1100 1; /* note", 2, scratch, had), "              1100 1;        ");
  EXPECT_TRUE(had);
  EXPECT_EQ(comments.strip("still the note */0011 2", 3, scratch, had), "                 0011 2");
  // A slash not followed by '*' starts no comment.
  EXPECT_EQ(comments.strip("a/b 1", 4, scratch, had), "a/b 1");
  EXPECT_NO_THROW(comments.finish());
  comments.strip("0001 1 /* never closed", 5, scratch, had);
  try {
    comments.finish();
    FAIL();
  } catch (const RuntimeFailure& failure) {
    EXPECT_STREQ(failure.what(), "line 5, column 8: the comment that begins here (\"/*\") is never closed by \"*/\"");
  }
}

}  // namespace
}  // namespace obrantis::import
