#include "text/value_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/float_chars.h"

namespace obrantis {

namespace {

constexpr std::int64_t kInt32Limit = std::int64_t{1} << 31;  // |INT32_MIN|

bool is_gap(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_gap(c) || c == ',' || c == ';' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_word(std::string_view text, std::string_view word) {
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(),
                    [](char a, char b) { return upper(a) == b; });
}

/// The value of unsigned decimal digits, saturated at `limit`; -1 when the
/// text is empty or holds anything but digits.
std::int64_t read_digits(std::string_view digits, std::int64_t limit) {
  if (digits.empty()) return -1;
  std::int64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return -1;
    value = std::min(value * 10 + (c - '0'), limit);
  }
  return value;
}

/// Takes an optional leading sign off `text`; true when it was a minus.
bool take_sign(std::string_view& text) {
  if (text.empty() || !is_sign(text.front())) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

/// What a piece holds once blanks, the null forms and an r* prefix are
/// taken away: `value` with the text still to be read, `null` or `failed`.
struct Located {
  ValueRead outcome;
  std::string_view text;
};

Located locate_value(std::string_view piece) {
  const std::size_t start = std::min(piece.find_first_not_of(" \t"), piece.size());
  if (start == piece.size()) return {ValueRead::failed, {}};
  const char first = piece[start];
  if (first == ',' || first == ';' || first == '/') return {ValueRead::null, {}};
  std::size_t stop = start;
  while (stop < piece.size() && !ends_value(piece[stop])) ++stop;
  std::string_view token = piece.substr(start, stop - start);

  const std::size_t star = token.find('*');
  if (star == std::string_view::npos) return {ValueRead::value, token};
  // r*c stands for c; r is a repeat count from 1 to 2147483647.
  const std::int64_t repeat = read_digits(token.substr(0, star), kInt32Limit);
  if (repeat < 1 || repeat == kInt32Limit) return {ValueRead::failed, {}};
  token.remove_prefix(star + 1);
  if (token.empty()) return {ValueRead::null, {}};
  return {ValueRead::value, token};
}

/// Converts the decimal number whole.fraction x 10^exponent (both digit
/// strings, either may be empty) to the nearest float, ties to even, working
/// from the decimal digits themselves. False only if the conversion fails.
bool nearest_float(std::string_view whole, std::string_view fraction, std::int64_t exponent,
                   float& result) {
  // Every halfway point between two floats is exact within this many
  // significant digits, so later digits matter only as "some are non-zero".
  constexpr std::size_t kKeptDigits = 200;
  // Past these powers of ten of the leading digit the result is fixed: 1E39
  // is beyond the overflow threshold, 1E-47 below half the least subnormal.
  constexpr std::int64_t kOverflowScale = 39;
  constexpr std::int64_t kUnderflowScale = -47;

  std::array<char, kKeptDigits + 32> text;
  std::size_t kept = 0;
  bool dropped_non_zero = false;
  std::int64_t power = exponent + static_cast<std::int64_t>(whole.size());
  std::int64_t scale = 0;  // power of ten of the leading non-zero digit
  const auto take = [&](char digit) {
    --power;
    if (kept == 0 && digit == '0') return;
    if (kept == 0) scale = power;
    if (kept < kKeptDigits) {
      text[kept++] = digit;
    } else if (digit != '0') {
      dropped_non_zero = true;
    }
  };
  std::for_each(whole.begin(), whole.end(), take);
  std::for_each(fraction.begin(), fraction.end(), take);

  if (kept == 0 || scale <= kUnderflowScale) {
    result = 0.0f;
    return true;
  }
  if (scale >= kOverflowScale) {
    result = std::numeric_limits<float>::infinity();
    return true;
  }
  // A trailing 1 keeps dropped digits visible without moving any halfway point.
  std::size_t length = kept;
  if (dropped_non_zero) text[length++] = '1';
  const std::int64_t text_exponent = scale - static_cast<std::int64_t>(length - 1);
  text[length++] = 'e';
  const char* text_end =
      std::to_chars(text.data() + length, text.data() + text.size(), text_exponent).ptr;

  float value = 0.0f;
  const auto [end, error] = float_from_chars(text.data(), text_end, value);
  if (error == std::errc::result_out_of_range) {
    result = scale > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return true;
  }
  if (error != std::errc() || end != text_end) return false;
  result = value;
  return true;
}

/// Reads a floating-point value text; false when it does not have the form.
bool parse_real(std::string_view text, float& result) {
  const float sign = take_sign(text) ? -1.0f : 1.0f;
  if (equals_word(text, "INF") || equals_word(text, "INFINITY")) {
    result = sign * std::numeric_limits<float>::infinity();
    return true;
  }
  if (equals_word(text, "NAN")) {
    result = std::copysign(std::numeric_limits<float>::quiet_NaN(), sign);
    return true;
  }

  std::size_t i = 0;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::string_view whole = text.substr(0, i);
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction_start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    fraction = text.substr(fraction_start, i - fraction_start);
  }
  if (whole.empty() && fraction.empty()) return false;

  std::int64_t exponent = 0;
  if (i < text.size()) {
    // E or D and an optional sign, or a sign alone, then at least one digit.
    std::string_view rest = text.substr(i);
    const char mark = upper(rest.front());
    if (mark == 'E' || mark == 'D') {
      rest.remove_prefix(1);
    } else if (!is_sign(mark)) {
      return false;
    }
    const bool negative = take_sign(rest);
    // Saturating keeps an absurd exponent in range; it decides the same result.
    constexpr std::int64_t kExponentLimit = 1'000'000'000;
    exponent = read_digits(rest, kExponentLimit);
    if (exponent < 0) return false;
    if (negative) exponent = -exponent;
  }

  float magnitude = 0.0f;
  if (!nearest_float(whole, fraction, exponent, magnitude)) return false;
  result = sign * magnitude;
  return true;
}

}  // namespace

ValueRead read_integer(std::string_view piece, std::int32_t& target) {
  const Located located = locate_value(piece);
  if (located.outcome != ValueRead::value) return located.outcome;
  std::string_view text = located.text;
  const bool negative = take_sign(text);
  const std::int64_t magnitude = read_digits(text, kInt32Limit + 1);
  if (magnitude < 0 || magnitude > (negative ? kInt32Limit : kInt32Limit - 1)) {
    return ValueRead::failed;
  }
  target = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return ValueRead::value;
}

ValueRead read_real(std::string_view piece, float& target) {
  const Located located = locate_value(piece);
  if (located.outcome != ValueRead::value) return located.outcome;
  float value = 0.0f;
  if (!parse_real(located.text, value)) return ValueRead::failed;
  target = value;
  return ValueRead::value;
}

}  // namespace obrantis
