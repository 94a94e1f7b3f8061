#pragma once
// The characters of a record layout as its parser sees them: blanks are not
// significant and letters may be of either case.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace obrantis {

/// Hands out the significant characters of a layout text one by one.
class LayoutScanner {
 public:
  explicit LayoutScanner(std::string_view text) : text_(text) {}

  /// The next character that is not a blank, upper-cased; '\0' past the end.
  char peek();
  /// Consumes the character that peek() shows and returns it.
  char next();
  /// Whether a digit is next.
  bool at_digit();
  /// The 1-based column of the character that peek() shows; one past the
  /// text's end when nothing is left.
  std::size_t column();
  /// The 1-based column just past the text's last character that is not a blank.
  std::size_t end_column() const;
  /// Reads the digits that come next, blanks between them skipped. Gives
  /// nothing when no digit is next or the number exceeds 2147483647.
  std::optional<std::int32_t> number();

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace obrantis
