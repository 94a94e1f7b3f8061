/*
 * Feeds layout text to the parser with blanks ignored and letters upper-cased. peek() advances
 * position_ past blanks as a side effect, which is what lets column() report the next significant
 * character. number() accumulates digits across blanks.
 */
#include "input/layout_scanner.h"

namespace obrantis {

char LayoutScanner::peek() {
  while (position_ < text_.size() && text_[position_] == ' ') ++position_;
  if (position_ == text_.size()) return '\0';
  const char c = text_[position_];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char LayoutScanner::next() {
  const char c = peek();
  if (position_ < text_.size()) ++position_;
  return c;
}

bool LayoutScanner::at_digit() {
  const char c = peek();
  return c >= '0' && c <= '9';
}

std::size_t LayoutScanner::column() {
  peek();
  return position_ + 1;
}

std::size_t LayoutScanner::end_column() const {
  const std::size_t last = text_.find_last_not_of(' ');
  // An all-blank text gives column 1. Otherwise last + 2 turns the 0-based index into the 1-based
  // column after it.
  return last == std::string_view::npos ? 1 : last + 2;
}

std::optional<std::int32_t> LayoutScanner::number() {
  if (!at_digit()) return std::nullopt;
  std::int64_t value = 0;
  while (at_digit()) {
    value = value * 10 + (next() - '0');
    // The check after each digit keeps the value inside int64, so "2147483648" gives nothing.
    if (value > 2147483647) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace obrantis
