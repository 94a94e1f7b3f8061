#pragma once
// /* ... */ comments: on a line of their own, after the data, before a
// history as an animal's name, or over several lines. Each byte of a comment
// becomes a blank, so the columns of what remains stay where they were.

#include <cstddef>
#include <string>
#include <string_view>

namespace obrantis::import {

class CommentStripper {
 public:
  /// The line with its comments blanked: `line` itself when it holds none,
  /// else a view of `scratch`. Sets `had_comment` when any byte was a comment.
  std::string_view strip(std::string_view line, long line_number, std::string& scratch, bool& had_comment);

  /// Throws RuntimeFailure when a comment is still open at the end of the file.
  void finish() const;

 private:
  bool open_ = false;     ///< inside a comment that began on an earlier line
  long open_line_ = 0;    ///< where that comment began
  std::size_t open_column_ = 0;
};

}  // namespace obrantis::import
