#include "script/dblank.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>


namespace obrantis {
namespace {

/// Columns looked at for characters; a comment mark that begins in the last
/// two of them reads on into the columns after.
constexpr int kScannedWidth = 1020;

/// The first column from `from` on, below `to`, where a comment opens: a
/// blank, then "/*"; `to` when there is none. The mark may reach past `to`.
int find_opening(const char* text, int from, int to) {
  for (int c = from; c < to; ++c) {
    const void* slash = std::memchr(text + c + 1, '/', static_cast<std::size_t>(to - c - 1));
    if (slash == nullptr) return to;
    c = static_cast<int>(static_cast<const char*>(slash) - text) - 1;
    if (text[c] == ' ' && text[c + 2] == '*') return c;
  }
  return to;
}

/// The first column from `from` on, below `to`, where a comment closes: "*/";
/// `to` when there is none.
int find_closing(const char* text, int from, int to) {
  for (int c = from; c < to; ++c) {
    const void* star = std::memchr(text + c, '*', static_cast<std::size_t>(to - c));
    if (star == nullptr) return to;
    c = static_cast<int>(static_cast<const char*>(star) - text);
    if (text[c + 1] == '/') return c;
  }
  return to;
}

/// Appends the columns from `from` to `to` of `text` at `line` + `count`
/// without their blanks; gives the new count. Every column is stored and
/// only a non-blank one advances the count, so there is no branch on what
/// the columns hold.
int append_nonblank(const char* text, int from, int to, char* line, int count) {
  for (int c = from; c < to; ++c) {
    line[count] = text[c];
    count += text[c] != ' ' ? 1 : 0;
  }
  return count;
}

/// The columns up to and including the last non-blank one of the first
/// `width` of `text`; 0 when they are all blanks.
int used_width(const char* text, int width) {
  // From the end: most statements are short and the rest of the buffer is
  // blank. Eight columns make one word, compared with eight blanks; first
  // eight words at a time, joined without a branch, then word by word.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
  const auto differs = [text](int from) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, text + from, 8);
    return eight ^ kEightBlanks;
  };
  int end = width;
  while (end >= 64) {
    std::uint64_t differ = 0;
    for (int k = 64; k > 0; k -= 8) differ |= differs(end - k);
    if (differ != 0) break;
    end -= 64;
  }
  while (end >= 8 && differs(end - 8) == 0) end -= 8;
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

}  // namespace

void dblank(std::span<const char, kBufferWidth> buffer, std::ostream& script) {
  // Only the columns up to the last non-blank one are scanned. Every column
  // after it is a blank, and any of them kept would trail the last
  // non-blank character and fall to the trailing trim; so the compacted
  // line ends with that character and needs no trim. The comment marks
  // tested on the way still read the columns after the current one.
  const int used = used_width(buffer.data(), kScannedWidth);
  if (used == 0) return;
  const char* text = buffer.data();
  std::array<char, kScannedWidth + 1> line;
  int count = 0;
  if (std::string_view(text, 4) == "PROC") {
    std::memcpy(line.data(), text, static_cast<std::size_t>(used));
    count = used;
  } else {
    // Blanks are dropped outside comments and kept inside them. A comment
    // opens at a blank followed by "/*", the blank its first column, and
    // closes at the star of "*/"; from that star on, blanks are dropped
    // again. A mark inside the other kind of stretch changes nothing.
    int c = 0;
    while (c < used) {
      const int opening = find_opening(text, c, used);
      count = append_nonblank(text, c, opening, line.data(), count);
      if (opening == used) break;
      const int closing = find_closing(text, opening + 1, used);
      std::memcpy(line.data() + count, text + opening, static_cast<std::size_t>(closing - opening));
      count += closing - opening;
      c = closing;
    }
  }
  // What the format kLine writes: the text, then the end of the line. The
  // line is written directly, since this runs for every statement.
  line[count++] = '\n';
  script.write(line.data(), count);
}

}  // namespace obrantis
