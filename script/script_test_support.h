#pragma once
// Helpers for the tests of the model script writer.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"

namespace obrantis::testing {

/// A fresh conversion record (too large for the stack) with `nyrs` periods.
inline std::unique_ptr<Conversion> conversion_with(int nyrs) {
  auto conv = std::make_unique<Conversion>();
  conv->nyrs = nyrs;
  conv->xint(1) = -1.0F;
  return conv;
}

/// A line buffer holding `text` from column 1, blanks after it.
inline Buffer buffer_of(std::string_view text) {
  Buffer buffer = blanks<kBufferWidth>();
  std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
  return buffer;
}

/// The lines of `text`, each without its line feed.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

/// `lines` joined, each followed by a line feed.
inline std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + '\n';
  return text;
}

}  // namespace obrantis::testing
