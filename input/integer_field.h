#pragma once
// Reads one integer field of a capture record. Knows nothing of layouts: the
// caller hands over the columns of the field that lie on the line. Defined
// here so the record decode can inline it: it runs once per item.

#include <cstdint>
#include <optional>
#include <string_view>

namespace obrantis {

/// How blanks inside an integer field are read (BN and BZ).
enum class BlankMode : std::uint8_t {
  null,  ///< blanks are dropped
  zero,  ///< leading blanks are dropped, every other blank is the digit 0
};

/// Reads `field` as a signed 32-bit integer: blanks, then at most one sign,
/// then digits, with blanks placed as `mode` allows. An empty or all-blank
/// field reads 0. Gives nothing for any other character, for a sign without
/// digits and for a value outside the 32-bit range.
inline std::optional<std::int32_t> read_integer_field(std::string_view field, BlankMode mode) {
  if (field.size() == 1) {
    const char c = field[0];
    if (c >= '0' && c <= '9') return c - '0';
    if (c == ' ') return 0;
    return std::nullopt;
  }
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  bool sign = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    sign = true;
    negative = field[i] == '-';
    ++i;
  }
  // The magnitude is checked against the limit before each step, so it never
  // leaves the 32-bit range.
  const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
  std::uint32_t magnitude = 0;
  bool digits = false;
  for (; i < field.size(); ++i) {
    std::uint32_t digit = 0;
    const char c = field[i];
    if (c == ' ') {
      if (mode == BlankMode::null) continue;
    } else if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else {
      return std::nullopt;
    }
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
    digits = true;
  }
  if (sign && !digits) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace obrantis
