#include "script/dblank.h"

#include <array>
#include <string_view>

#include "text/format_texts.h"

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

}  // namespace

void dblank(std::span<const char, kBufferWidth> buffer, std::ostream& script) {
  const bool proc_line = std::string_view(buffer.data(), 4) == "PROC";
  std::array<char, kScannedWidth> line;
  int count = 0;
  bool in_comment = false;
  for (int c = 0; c < kScannedWidth; ++c) {
    // Both marks are tested before the append, so the blank of " /*" and the
    // star of "*/" both stay with the comment.
    if (opens_comment(buffer, c)) in_comment = true;
    if (closes_comment(buffer, c)) in_comment = false;
    if (in_comment || proc_line || buffer[c] != ' ') line[count++] = buffer[c];
  }
  while (count > 0 && line[count - 1] == ' ') --count;
  if (count == 0) return;
  write_format(script, formats::kLine, {std::string_view(line.data(), count)});
}

}  // namespace obrantis
