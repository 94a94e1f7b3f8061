/*
 * Writes and reads decimal text of floats and doubles, choosing at compile time between
 * std::to_chars/from_chars and the C library's snprintf, strtof and strtod. The C versions in
 * detail are built on every system. They copy the range into a NUL-terminated string, since the C
 * functions need one, and map snprintf's length and errno's ERANGE onto charconv's error codes.
 */
#include "core/float_chars.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace obrantis {

namespace detail {

std::to_chars_result c_fixed_chars(char* first, char* last, double value, int decimals) {
  // The call with a null buffer only measures the text. For example, 123.25 with 2 decimals is 6
  // characters, so a 5-character range gives value_too_large with ptr at last.
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
  // snprintf ends the text with a NUL, for which the caller's range may have no room.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  std::memcpy(first, text.data(), static_cast<std::size_t>(length));
  return {first + length, std::errc{}};
}

namespace {

// The unused third argument picks the overload, so the template calls strtof for float and strtod
// for double.
float read_c(const char* text, char** end, float) { return std::strtof(text, end); }
double read_c(const char* text, char** end, double) { return std::strtod(text, end); }

template <class Real>
std::from_chars_result read_with_c(const char* first, const char* last, Real& value) {
  // The copy puts a terminator at last, so the C reader stops at the range's end.
  const std::string text(first, last);
  char* end = nullptr;
  // errno is cleared so that an ERANGE left by an earlier call is not taken for this one.
  errno = 0;
  const Real read = read_c(text.c_str(), &end, Real{});
  // When nothing was parsed, the result is invalid_argument with ptr at first.
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  // Maps the C end pointer back into the caller's range by its offset from the copy's start.
  const char* const stop = first + (end - text.c_str());
  // The C library also reports ERANGE for a subnormal it rounded; only a
  // result pushed to infinity or to zero is out of range.
  if (errno == ERANGE && (std::isinf(read) || read == Real{0})) return {stop, std::errc::result_out_of_range};
  // value is written only on success, so an out-of-range text leaves the caller's value as it was.
  value = read;
  return {stop, std::errc{}};
}

}  // namespace

std::from_chars_result c_float_from_chars(const char* first, const char* last, float& value) {
  return read_with_c(first, last, value);
}

std::from_chars_result c_float_from_chars(const char* first, const char* last, double& value) {
  return read_with_c(first, last, value);
}

}  // namespace detail

#if defined(__cpp_lib_to_chars)

std::to_chars_result fixed_chars(char* first, char* last, double value, int decimals) {
  return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}

std::from_chars_result float_from_chars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}

std::from_chars_result float_from_chars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

#else

std::to_chars_result fixed_chars(char* first, char* last, double value, int decimals) {
  return detail::c_fixed_chars(first, last, value, decimals);
}

std::from_chars_result float_from_chars(const char* first, const char* last, float& value) {
  return detail::c_float_from_chars(first, last, value);
}

std::from_chars_result float_from_chars(const char* first, const char* last, double& value) {
  return detail::c_float_from_chars(first, last, value);
}

#endif

}  // namespace obrantis
