#pragma once
// What the fuzz targets share: the lines of a text, split as the converter
// and the importer split them.

#include <string_view>
#include <vector>

namespace obrantis::fuzzing {

/// The lines of `text`, each ended by LF, CR LF or a lone CR; a last line
/// without an end is a line too.
inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace obrantis::fuzzing
