#pragma once
// Reads one integer field of a capture record. Knows nothing of layouts: the
// caller hands over the columns of the field that lie on the line. Defined
// here so the record decode can inline it: it runs once per item.

#include <cstdint>
#include <optional>
#include <span>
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

/// Reads one-column integer fields from consecutive columns, one into each of
/// `items`, starting at `columns`; false when one cannot be read. A one-column
/// field reads the same in both blank modes: a digit is its value, a blank is
/// an all-blank field (0), and any other character, a lone sign included, is
/// what read_integer_field rejects. So this gives exactly what
/// read_integer_field gives field by field. It has no early exit, so that the
/// compiler can turn it into vector instructions; on false, `items` are
/// partly written.
inline bool read_one_column_fields(const char* columns, std::span<std::int32_t> items) {
  // Byte-wide values, so that the vector instructions work on 16 columns at once.
  std::uint8_t unreadable = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(columns[i]);
    const auto digit = static_cast<std::uint8_t>(c - '0');  // wraps above 9 for anything below '0'
    const bool is_digit = digit <= 9;
    unreadable |= is_digit || c == ' ' ? 0 : 1;
    items[i] = is_digit ? digit : 0;
  }
  return unreadable == 0;
}

/// The widest field that read_plain_field takes: nine digits stay below 2^31.
inline constexpr std::size_t kMaxPlainWidth = 9;

/// Reads `field` (at most kMaxPlainWidth columns) when it holds nothing but
/// digits and blanks; gives nothing when it holds anything else, and then
/// read_integer_field must decide. For such a field the two agree: no sign
/// and at most nine digits leave nothing to reject and no range to check; in
/// the blank mode NULL the blanks are dropped, and in the blank mode ZERO
/// every blank counts as a 0 digit, which changes nothing for the leading
/// blanks that read_integer_field drops.
inline std::optional<std::int32_t> read_plain_field(std::string_view field, BlankMode mode) {
  std::int32_t value = 0;
  bool plain = true;
  // No branch on the characters: how many digits a field holds varies from
  // record to record. A digit moves the value one place; so does a blank in
  // the blank mode ZERO, as a 0 digit, while in the blank mode NULL a blank
  // leaves the value as it is.
  if (mode == BlankMode::zero) {
    for (const char ch : field) {
      const std::uint32_t digit = static_cast<unsigned char>(ch) - std::uint32_t{'0'};
      const bool is_digit = digit <= 9;
      plain &= is_digit || ch == ' ';
      value = value * 10 + (is_digit ? static_cast<std::int32_t>(digit) : 0);
    }
  } else {
    for (const char ch : field) {
      const std::uint32_t digit = static_cast<unsigned char>(ch) - std::uint32_t{'0'};
      const bool is_digit = digit <= 9;
      plain &= is_digit || ch == ' ';
      value = is_digit ? value * 10 + static_cast<std::int32_t>(digit) : value;
    }
  }
  if (!plain) return std::nullopt;
  return value;
}

}  // namespace obrantis
