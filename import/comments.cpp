#include "import/comments.h"

#include <cstring>

#include "core/failure.h"

namespace obrantis::import {

std::string_view CommentStripper::strip(std::string_view line, long line_number, std::string& scratch,
                                        bool& had_comment) {
  had_comment = false;
  // With no comment open and no '/', the line comes back as it is, without a copy.
  if (!open_ && std::memchr(line.data(), '/', line.size()) == nullptr) return line;
  std::size_t i = 0;
  if (!open_) {
    i = line.find("/*");
    if (i == std::string_view::npos) return line;
  }
  scratch.assign(line);
  had_comment = true;
  while (i < scratch.size()) {
    if (!open_) {
      if (scratch.compare(i, 2, "/*") != 0) {
        ++i;
        continue;
      }
      open_ = true;
      open_line_ = line_number;
      open_column_ = i + 1;
      scratch[i] = ' ';
      scratch[i + 1] = ' ';
      i += 2;
      continue;
    }
    if (scratch.compare(i, 2, "*/") == 0) {
      open_ = false;
      scratch[i] = ' ';
      scratch[i + 1] = ' ';
      i += 2;
      continue;
    }
    scratch[i++] = ' ';
  }
  // The result views `scratch`, so it holds only until `scratch` changes.
  return scratch;
}

void CommentStripper::finish() const {
  if (open_) {
    fail("line " + std::to_string(open_line_) + ", column " + std::to_string(open_column_) +
         ": the comment that begins here (\"/*\") is never closed by \"*/\"");
  }
}

}  // namespace obrantis::import
