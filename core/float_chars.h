#pragma once
// Decimal text of floating-point values, correctly rounded: std::to_chars and
// std::from_chars where the standard library has them for floating point,
// the C library's formatting and reading where it has them for integers only
// (libc++ 13, which the WebAssembly build uses).

#include <charconv>

namespace obrantis {

/// `value` in fixed notation with `decimals` digits after the point, rounded
/// half to even on its exact binary value, as std::to_chars(first, last,
/// value, std::chars_format::fixed, decimals) writes it.
std::to_chars_result fixed_chars(char* first, char* last, double value, int decimals);

/// The float (or double) nearest to the decimal text [first, last) (digits,
/// an optional point and an exponent after `e`), ties to even, as
/// std::from_chars reads it: result_out_of_range, with `value` untouched,
/// when the text overflows or underflows to zero.
std::from_chars_result float_from_chars(const char* first, const char* last, float& value);
std::from_chars_result float_from_chars(const char* first, const char* last, double& value);

namespace detail {

// The C library's versions, built on every system so that the tests can hold
// them against the standard library's wherever both exist.
std::to_chars_result c_fixed_chars(char* first, char* last, double value, int decimals);
std::from_chars_result c_float_from_chars(const char* first, const char* last, float& value);
std::from_chars_result c_float_from_chars(const char* first, const char* last, double& value);

}  // namespace detail
}  // namespace obrantis
