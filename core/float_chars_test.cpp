/*
 * Checks that fixed_chars and float_from_chars write and read decimal text correctly rounded.
 * Every case runs against both the implementation this build selected and the C library's
 * versions, listed together in kWays. The writing cases cover halfway values rounded to even,
 * floats whose exact binary value lies off their decimal literal, and a range too small. The
 * reading cases cover ties, the smallest subnormal, the largest value, and text outside the float
 * range. Where floating-point charconv exists, a randomized test compares the C versions with the
 * standard library on random bit patterns.
 */
#include "core/float_chars.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <system_error>

namespace obrantis {
namespace {

using FixedWriter = std::to_chars_result (*)(char*, char*, double, int);
using FloatReader = std::from_chars_result (*)(const char*, const char*, float&);

// Both ways of writing and reading: the one this build uses and the C
// library's, which the WebAssembly build uses. Each must meet every case.
struct Way {
  // Shown in failure messages to tell the two ways apart.
  const char* name;
  FixedWriter write;
  FloatReader read;
};
// Without floating-point charconv, fixed_chars and float_from_chars forward to the C versions, so
// both entries run the same code.
constexpr std::array kWays = {Way{"used", fixed_chars, float_from_chars},
                              Way{"c_library", detail::c_fixed_chars, detail::c_float_from_chars}};

// The '#' fill means only the bytes up to the returned end are kept. A failed write gives "too
// large" instead of text. The default room of 80 holds the float maximum's 39 digits.
std::string write_fixed(FixedWriter write, double value, int decimals, std::size_t room = 80) {
  std::string text(room, '#');
  const auto [end, error] = write(text.data(), text.data() + text.size(), value, decimals);
  if (error != std::errc{}) return "too large";
  return text.substr(0, static_cast<std::size_t>(end - text.data()));
}

TEST(FloatChars, FixedRoundsTheExactBinaryValueHalfToEven) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // The float literals are widened to double, so the writer sees the float's exact binary value
  // rather than the decimal written.
  const Case cases[] = {
      {0.125, 2, "0.12"},  // exactly halfway: to even
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.1f, 9, "0.100000001"},  // the float nearest 0.1 lies above it
      {1.15f, 1, "1.1"},         // and this one below 1.15
      {0.0, 3, "0.000"},
      {-0.5, 1, "-0.5"},
      {1e10, 1, "10000000000.0"},
      {static_cast<double>(std::numeric_limits<float>::max()), 0,
       "340282346638528859811704183484516925440"},
  };
  for (const Way& way : kWays) {
    for (const Case& c : cases) {
      EXPECT_EQ(write_fixed(way.write, c.value, c.decimals), c.expected) << way.name << ' ' << c.value;
    }
  }
}

TEST(FloatChars, FixedReportsARangeTooSmall) {
  for (const Way& way : kWays) {
    // 123.25 needs exactly 6 characters. With a room of 6 it fits, which also shows the C version
    // needs no extra byte for a NUL; with 5 it fails.
    EXPECT_EQ(write_fixed(way.write, 123.25, 2, 6), "123.25") << way.name;
    EXPECT_EQ(write_fixed(way.write, 123.25, 2, 5), "too large") << way.name;
  }
}

TEST(FloatChars, ReadsTheNearestFloatTiesToEven) {
  struct Case {
    const char* text;
    float expected;
  };
  // The first text is exactly 1 + 2^-24, halfway between 1 and 1 + 2^-23. One more trailing digit
  // puts it past halfway, so it rounds up.
  const Case cases[] = {
      {"1.000000059604644775390625", 1.0f},  // halfway between 1 and the next float: to even
      {"1.0000000596046447753906251", 1.00000012f},
      {"1.000000178813934326171875", 1.00000024f},  // halfway, the upper neighbour is even
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      {"3.4028234663852886e38", std::numeric_limits<float>::max()},
      {"25e-1", 2.5f},
      {"0.1", 0.1f},
  };
  for (const Way& way : kWays) {
    for (const Case& c : cases) {
      // Starting at -1.0 makes a reader that never writes the value fail the check.
      float value = -1.0f;
      const char* const end = c.text + std::strlen(c.text);
      // stop must reach end, so the whole text was consumed.
      const auto [stop, error] = way.read(c.text, end, value);
      EXPECT_EQ(error, std::errc{}) << way.name << ' ' << c.text;
      EXPECT_EQ(stop, end) << way.name << ' ' << c.text;
      EXPECT_EQ(value, c.expected) << way.name << ' ' << c.text;
    }
  }
}

TEST(FloatChars, ReadingPastTheRangeLeavesTheValue) {
  for (const Way& way : kWays) {
    // "1e39" and "3.5e38" lie above the float maximum, about 3.4e38, and "1e-50" underflows to
    // zero. Each must report out of range and leave 7.
    for (std::string_view text : {"1e39", "1e-50", "3.5e38"}) {
      float value = 7.0f;
      const auto [stop, error] = way.read(text.data(), text.data() + text.size(), value);
      EXPECT_EQ(error, std::errc::result_out_of_range) << way.name << ' ' << text;
      EXPECT_EQ(value, 7.0f) << way.name << ' ' << text;
    }
    float value = 7.0f;
    // "e5" has an exponent but no digits, so nothing is read.
    const std::string_view word = "e5";
    EXPECT_EQ(way.read(word.data(), word.data() + word.size(), value).ec, std::errc::invalid_argument);
  }
}

TEST(FloatChars, ReadsDoublesAsWell) {
  using DoubleReader = std::from_chars_result (*)(const char*, const char*, double&);
  // Both double overloads run: "4.9406564584124654e-324" is the smallest subnormal double, and
  // "1e309" is above the double maximum.
  for (const DoubleReader read : {DoubleReader{float_from_chars}, DoubleReader{detail::c_float_from_chars}}) {
    for (const auto& [text, expected] : {std::pair{"2.5", 2.5}, {"0.1", 0.1}, {"4.9406564584124654e-324", 4.9406564584124654e-324},
                                        {"1.7976931348623157e308", std::numeric_limits<double>::max()}}) {
      double value = -1;
      const std::string_view t(text);
      EXPECT_EQ(read(t.data(), t.data() + t.size(), value).ec, std::errc{}) << text;
      EXPECT_EQ(value, expected) << text;
    }
    double value = 7;
    const std::string_view huge = "1e309";
    EXPECT_EQ(read(huge.data(), huge.data() + huge.size(), value).ec, std::errc::result_out_of_range);
    EXPECT_EQ(value, 7);
  }
}

// Where the standard library has both, the C library's versions agree with
// it on random floats and decimal texts.
TEST(FloatChars, TheCLibraryAgreesWithTheStandardLibrary) {
#if defined(__cpp_lib_to_chars)
  // A fixed seed makes every run draw the same values, so a failure can be repeated.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int n = 0; n < 20000; ++n) {
    float value = 0;
    const std::uint32_t word = bits(random);
    std::memcpy(&value, &word, sizeof value);
    // Bit patterns for infinity and NaN are skipped.
    if (!std::isfinite(value)) continue;
    // decimals cycles through 0 to 11. The scientific precision cycles through 0 to 9, so many
    // texts the reader sees are shortened and must be rounded back to a float.
    const int decimals = n % 12;
    ASSERT_EQ(write_fixed(detail::c_fixed_chars, value, decimals),
              write_fixed(fixed_chars, value, decimals))
        << value;
    std::array<char, 64> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific,
                                       static_cast<int>(n % 10));
    float ours = 0, theirs = 0;
    const auto a = detail::c_float_from_chars(text.data(), written.ptr, ours);
    const auto b = std::from_chars(text.data(), written.ptr, theirs);
    ASSERT_EQ(a.ec, b.ec) << text.data();
    // The end pointers are compared too, so both readers must stop at the same character.
    ASSERT_EQ(a.ptr, b.ptr) << text.data();
    ASSERT_EQ(ours, theirs) << text.data();

    double wide = 0;
    // Two 32-bit draws make up one 64-bit pattern for a double.
    std::uint64_t wide_bits = (std::uint64_t{bits(random)} << 32) | bits(random);
    std::memcpy(&wide, &wide_bits, sizeof wide);
    if (!std::isfinite(wide)) continue;
    const auto wide_written =
        std::to_chars(text.data(), text.data() + text.size(), wide, std::chars_format::scientific, n % 18);
    double wide_ours = 0, wide_theirs = 0;
    const auto c = detail::c_float_from_chars(text.data(), wide_written.ptr, wide_ours);
    const auto d = std::from_chars(text.data(), wide_written.ptr, wide_theirs);
    // The message shows only the bytes written, since a shorter second text leaves the first
    // text's tail in the array.
    ASSERT_EQ(c.ec, d.ec) << std::string_view(text.data(), static_cast<std::size_t>(wide_written.ptr - text.data()));
    ASSERT_EQ(wide_ours, wide_theirs) << std::string_view(text.data(), static_cast<std::size_t>(wide_written.ptr - text.data()));
  }
#else
  GTEST_SKIP() << "this standard library has no floating-point to_chars";
#endif
}

}  // namespace
}  // namespace obrantis
