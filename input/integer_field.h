#pragma once
// Reads one integer field of a capture record. Knows nothing of layouts: the
// caller hands over the columns of the field that lie on the line. Defined
// here so the record decode can inline it: it runs once per item.

#include <bit>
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

/// Reads `field` as read_integer_field does, by read_plain_field first
/// where the field is narrow enough for it: most fields hold digits and
/// blanks alone.
inline std::optional<std::int32_t> read_field(std::string_view field, BlankMode mode) {
  if (field.size() <= kMaxPlainWidth) {
    if (const auto value = read_plain_field(field, mode)) return value;
  }
  return read_integer_field(field, mode);
}

/// The widest field that read_integer_word takes.
inline constexpr std::size_t kMaxWordWidth = 8;

/// Reads a field of `width` columns (1 to kMaxWordWidth) held in the low
/// bytes of `word`, its first column in the lowest byte (the bytes above it
/// may hold anything), as read_integer_field does, when the field holds
/// digits and blanks, with perhaps a minus sign right before the first digit
/// and only blanks before the sign (a negative frequency marks a loss).
/// Gives nothing, leaving the decision to the other readers, for any other
/// field, and when the blank mode NULL meets a blank between two digits.
/// Every column is looked at in one pass over the word, with no branch on
/// the characters.
inline std::optional<std::int32_t> read_integer_word(std::uint64_t word, std::size_t width, BlankMode mode) {
  static_assert(std::endian::native == std::endian::little, "a field's first column is the word's lowest byte");
  constexpr std::uint64_t kBytes = 0x0101010101010101u;
  constexpr std::uint64_t kLow = 0x7F * kBytes;
  constexpr std::uint64_t kTop = 0x80 * kBytes;
  const std::uint64_t ours = kTop >> (8 * (kMaxWordWidth - width));  // the top bit of each of its bytes
  // Each byte's low seven bits plus a constant below 0x80 stays in its
  // byte, and its top bit tells whether they reached the constant's
  // complement: a comparison of every byte at once. A byte with its own top
  // bit set is neither a digit nor a blank nor a sign.
  const std::uint64_t low = word & kLow;
  const std::uint64_t digits = (low + (0x80 - '0') * kBytes) & ~(low + (0x80 - '9' - 1) * kBytes) & ~word & ours;
  const std::uint64_t blanks = ~((low ^ (' ' * kBytes)) + kLow) & ~word & ours;
  const std::uint64_t minus = ~((low ^ ('-' * kBytes)) + kLow) & ~word & ours;
  if ((digits | blanks | minus) != ours) return std::nullopt;
  if (minus != 0) {
    // One sign, a digit right after it and nothing but blanks before it;
    // its byte then reads as a leading 0 digit.
    if ((minus & (minus - 1)) != 0 || ((minus << 8) & digits) == 0 || (digits & (minus - 1)) != 0) {
      return std::nullopt;
    }
    word &= ~((minus >> 7) * 0xFF);
  }
  if (digits == 0) return 0;
  // The column whose digit is the value's last: the field's last column in
  // the blank mode ZERO, where a blank is a 0 digit; the last digit in the
  // mode NULL, where blanks are dropped, which is the same value when no
  // blank stands between two digits.
  std::size_t last = width - 1;
  if (mode == BlankMode::null) {
    const std::uint64_t highest = std::uint64_t{1} << (63 - std::countl_zero(digits));
    const std::uint64_t between = (highest - (digits & (~digits + 1))) | highest;
    if ((blanks & between) != 0) return std::nullopt;
    last = static_cast<std::size_t>(63 - std::countl_zero(digits)) / 8;
  }
  // The digits' values ('0' to '9' end in their value, a blank in 0), moved
  // up so the last digit is the top byte and the bytes below the field are
  // 0 digits; then pairs, fours and the eight are joined by multiplications.
  std::uint64_t value = (word & (0x0F * kBytes) & (ours >> 7) * 0xFF) << (8 * (7 - last));
  value = value * 10 + (value >> 8);
  value = (((value & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
           (((value >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
          32;
  const auto magnitude = static_cast<std::int32_t>(value);
  return minus != 0 ? -magnitude : magnitude;
}

}  // namespace obrantis
