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

bool opens_comment(std::span<const char, kBufferWidth> buffer, int c) {
  return buffer[c] == ' ' && buffer[c + 1] == '/' && buffer[c + 2] == '*';
}

bool closes_comment(std::span<const char, kBufferWidth> buffer, int c) {
  return buffer[c] == '*' && buffer[c + 1] == '/';
}

/// The columns up to and including the last non-blank one of the first
/// `width` of `text`; 0 when they are all blanks.
int used_width(const char* text, int width) {
  // Eight columns at a time from the end: most statements are short and the
  // rest of the buffer is blank.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
  int end = width;
  while (end >= 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, text + end - 8, 8);
    if (eight != kEightBlanks) break;
    end -= 8;
  }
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
  const bool proc_line = std::string_view(buffer.data(), 4) == "PROC";
  std::array<char, kScannedWidth + 1> line;
  int count = 0;
  bool in_comment = false;
  for (int c = 0; c < used; ++c) {
    // Both marks are tested before the append, so the blank of " /*" and the
    // star of "*/" both stay with the comment.
    if (opens_comment(buffer, c)) in_comment = true;
    if (closes_comment(buffer, c)) in_comment = false;
    if (in_comment || proc_line || buffer[c] != ' ') line[count++] = buffer[c];
  }
  // What the format kLine writes: the text, then the end of the line. The
  // line is written directly, since this runs for every statement.
  line[count++] = '\n';
  script.write(line.data(), count);
}

}  // namespace obrantis
