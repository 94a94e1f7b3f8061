/*
 * Tests read_integer and read_real against fixed pieces of text, and read_real against strtof as a
 * reference. Every read starts from a known target value, so each test checks both the returned
 * ValueRead and whether the target was written: only a value outcome may change it. Float results
 * are compared by bit pattern through same_bits, which tells -0 from 0 and neighbouring floats
 * apart. The last test builds exact halfway texts from doubles with exact_text.
 */
#include "text/value_reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace obrantis {
namespace {

// Starting value of integer targets; a null or failed read must leave it in place.
constexpr std::int32_t kUntouched = 777;

struct IntegerCase {
  std::string piece;
  std::int32_t value;
};

TEST(ValueReader, ReadsIntegers) {
  // Cases cover blanks and tabs around the value, signs, leading zeros, both ends of the 32-bit
  // range, each character that ends a value, and r* prefixes, whose count is dropped so only the
  // value after the star is stored.
  const std::vector<IntegerCase> cases = {
      {" 12 ", 12},
      {"\t 12\t", 12},
      {"+7", 7},
      {"-0", 0},
      {"007", 7},
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"12,5", 12},
      {"12;x", 12},
      {"12/", 12},
      {"12 )", 12},
      {"3*12", 12},
      {"2*-7", -7},
      {"01*5", 5},
      {"2147483647*4", 4},
  };
  for (const auto& c : cases) {
    std::int32_t target = kUntouched;
    EXPECT_EQ(read_integer(c.piece, target), ValueRead::value) << "piece: " << c.piece;
    EXPECT_EQ(target, c.value) << "piece: " << c.piece;
  }
}

TEST(ValueReader, NullLeavesTargetUnchanged) {
  // Each piece either starts with a separator after any blanks, or is an r* prefix with nothing
  // right after the star, so "3* 5" is null because the blank ends the token at "3*".
  for (const std::string piece : {",5", ";5", "  ,", "/", " /12", "3*", "3* 5", "3*,5"}) {
    std::int32_t integer = kUntouched;
    float real = 7.5f;
    EXPECT_EQ(read_integer(piece, integer), ValueRead::null) << "piece: " << piece;
    EXPECT_EQ(read_real(piece, real), ValueRead::null) << "piece: " << piece;
    EXPECT_EQ(integer, kUntouched);
    EXPECT_EQ(real, 7.5f);
  }
}

TEST(ValueReader, MalformedIntegerFailsAndKeepsTarget) {
  // Failures include one past INT32_MAX and one past INT32_MIN, repeat counts that are zero,
  // signed, missing or too large, and fractions or exponents; ')' does not end a value, so "12)"
  // fails while "12 )" reads 12.
  for (const std::string piece :
       {"", "   ", "\t", "12)", "1a2", "12.5", "1E5", "+", "-", "--1", "2147483648", "-2147483649",
        "99999999999999999999", "0*5", "00*5", "+2*5", "*5", "2147483648*4", "2*3*4", "2*x", "a"}) {
    std::int32_t target = kUntouched;
    EXPECT_EQ(read_integer(piece, target), ValueRead::failed) << "piece: " << piece;
    EXPECT_EQ(target, kUntouched) << "piece: " << piece;
  }
}

// The bits of one value as another type (libc++ 13, which the WebAssembly
// build uses, has no std::bit_cast).
template <class To, class From>
To same_bits(From from) {
  // memcpy copies the object representation, so the two sizes must match exactly.
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// The bit pattern of a float, so tests can tell -0.0f from 0.0f and name exact floats in hex.
std::uint32_t bits(float f) { return same_bits<std::uint32_t>(f); }

struct RealCase {
  std::string piece;
  std::uint32_t bits;  // the exact float expected
};

// 2^-150 without its exponent E-46: halfway between 0 and the least subnormal.
const std::string kHalfLeastSubnormal =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181"
    "060791015625";
const std::string kOneAndHalfUlp = "1.000000059604644775390625";  // 1 + 2^-24, halfway above 1

TEST(ValueReader, ReadsRealsInEveryForm) {
  // Cases cover an exponent mark of E or D in either case, a sign alone as in 1.5+3, a bare
  // integer, an r* prefix, signed zeros, a huge exponent on a zero and each infinity word.
  const std::vector<RealCase> cases = {
      {" 1.5 ", bits(1.5f)},
      {"5.", bits(5.0f)},
      {".5", bits(0.5f)},
      {"-.25E1", bits(-2.5f)},
      {"1D2", bits(100.0f)},
      {"1d2", bits(100.0f)},
      {"1e-2", bits(0.01f)},
      {"1.5E+3", bits(1500.0f)},
      {"1.5+3", bits(1500.0f)},
      {"2-1", bits(0.2f)},
      {"2D-1", bits(0.2f)},
      {"12", bits(12.0f)},
      {"+0.1", 0x3dcccccdu},
      {"000000000000000000001.5", bits(1.5f)},
      {"2*1.5", bits(1.5f)},
      {"1.5,2", bits(1.5f)},
      {"0", bits(0.0f)},
      {"-0", bits(-0.0f)},
      {"-0.0E5", bits(-0.0f)},
      {"0E99999999999", bits(0.0f)},
      {"INF", bits(INFINITY)},
      {"inf", bits(INFINITY)},
      {"-INFINITY", bits(-INFINITY)},
      {"+Infinity", bits(INFINITY)},
  };
  for (const auto& c : cases) {
    float target = 7.5f;
    EXPECT_EQ(read_real(c.piece, target), ValueRead::value) << "piece: " << c.piece;
    EXPECT_EQ(bits(target), c.bits) << "piece: " << c.piece << " read " << target;
  }
}

TEST(ValueReader, ReadsNan) {
  for (const std::string piece : {"nan", "NAN", "-NaN", "+nan"}) {
    float target = 7.5f;
    EXPECT_EQ(read_real(piece, target), ValueRead::value) << "piece: " << piece;
    // NaN compares unequal to itself, so only isnan is checked, not its sign or bits.
    EXPECT_TRUE(std::isnan(target)) << "piece: " << piece;
  }
}

TEST(ValueReader, MalformedRealFailsAndKeepsTarget) {
  // Failures include a missing digit after the exponent mark, a second point or exponent,
  // near-miss words around INF and NAN, and r* forms whose value part is bad.
  for (const std::string piece :
       {"", "   ", ".", "-.", "+", "1E", "1E+", "1D-", "E5", ".E5", "1.5.2", "1e5e3", "1E5.0", "1+",
        "12)", "1a", "INFIN", "INFINITE", "NANA", "NAN(1)", "++1", "1.5E--3", "0*1.5", "*1.5",
        "2*1.5x", "2*."}) {
    float target = 7.5f;
    EXPECT_EQ(read_real(piece, target), ValueRead::failed) << "piece: " << piece;
    EXPECT_EQ(target, 7.5f) << "piece: " << piece;
  }
}

// A tail of 300 zeros carries the last digit past the 200 significant digits the reader keeps: a
// final 1 there must still lift the value off the tie, and zeros alone must leave the tie to round
// to even.
TEST(ValueReader, RoundsRealsToNearestTiesToEven) {
  // 16777217 is 2^24 + 1, halfway between 2^24 and 2^24 + 2; the tie goes to the float with an
  // even last bit, so 16777216 here and 16777220 for 16777219.
  const std::vector<RealCase> cases = {
      // Halfway between two floats: the one with the even last bit wins.
      {"16777217", bits(16777216.0f)},
      {"16777219", bits(16777220.0f)},
      {kOneAndHalfUlp, bits(1.0f)},
      // Just off a halfway point. Through a double, both would land on the
      // halfway point and round to even: the wrong float for the first.
      {"1.00000005960464477539062500000001", 0x3f800001u},
      {"1.00000005960464477539062499999999", 0x3f800000u},
      {kOneAndHalfUlp + std::string(300, '0') + "1", 0x3f800001u},
      {kOneAndHalfUlp + std::string(300, '0') + "E0", 0x3f800000u},
      // The largest float and the overflow threshold 2^128 - 2^103.
      {"3.4028235E38", bits(FLT_MAX)},
      {"340282356779733661637539395458142568447", bits(FLT_MAX)},
      {"340282356779733661637539395458142568448", bits(INFINITY)},
      {"3.40282357E38", bits(INFINITY)},
      {"-3.40282357E38", bits(-INFINITY)},
      {"1E39", bits(INFINITY)},
      {"1E99999999999", bits(INFINITY)},
      {"-1E99999999999", bits(-INFINITY)},
      // The least subnormal, and half of it (a tie that goes to zero).
      {"1.401298464324817E-45", 0x00000001u},
      {"1.4E-45", 0x00000001u},
      {kHalfLeastSubnormal + "E-46", bits(0.0f)},
      {"-" + kHalfLeastSubnormal + "E-46", bits(-0.0f)},
      {kHalfLeastSubnormal + "1E-46", 0x00000001u},
      {"7.0064923216240854E-46", 0x00000001u},
      {"7.00649232162408535E-46", bits(0.0f)},
      {"1.17549435E-38", bits(FLT_MIN)},
      {"1E-46", bits(0.0f)},
      {"1E-99999999999", bits(0.0f)},
      {"-1E-99999999999", bits(-0.0f)},
  };
  for (const auto& c : cases) {
    float target = 7.5f;
    EXPECT_EQ(read_real(c.piece, target), ValueRead::value) << "piece: " << c.piece;
    EXPECT_EQ(bits(target), c.bits) << "piece: " << c.piece << " read " << target;
  }
}

TEST(ValueReader, LongMantissaKeepsItsScale) {
  float target = 0.0f;
  // The exponent must count every one of the 5000 digits, so 1 followed by 5000 zeros times
  // 10^-5000 is exactly 1.
  ASSERT_EQ(read_real("1" + std::string(5000, '0') + "E-5000", target), ValueRead::value);
  EXPECT_EQ(target, 1.0f);
  // Here the leading zeros of the fraction lower the scale instead: 0.(5000 zeros)15 times 10^5001
  // is 1.5.
  ASSERT_EQ(read_real("0." + std::string(5000, '0') + "15E5001", target), ValueRead::value);
  EXPECT_EQ(target, 1.5f);
  // 5000 nines is about 10^5000, far past the overflow threshold, so the result is infinity.
  ASSERT_EQ(read_real(std::string(5000, '9'), target), ValueRead::value);
  EXPECT_EQ(target, INFINITY);
  // A negative value far below the least subnormal keeps its sign as -0.0f.
  ASSERT_EQ(read_real("-0." + std::string(5000, '0') + "1", target), ValueRead::value);
  EXPECT_EQ(bits(target), bits(-0.0f));
}

/// The decimal text of `value` with every digit, as printed exactly by printf.
std::string exact_text(double value) {
  char text[1200];
  // 1100 digits after the point are more than the exact decimal expansion of any double needs, so
  // no digit is rounded away.
  std::snprintf(text, sizeof text, "%.*e", 1100, value);
  std::string s = text;
  const std::size_t e = s.find('e');
  // Cuts the zeros before the e, so 1.5000…0e+00 becomes 1.5e+00.
  const std::size_t last = s.find_last_not_of('0', e - 1);
  return s.substr(0, last + 1) + s.substr(e);
}

TEST(ValueReader, AgreesWithCorrectlyRoundedReferenceNearHalfwayPoints) {
  // Halfway points between neighbouring floats, exactly and a hair above,
  // over the whole range, subnormals included; strtof is the reference.
  std::mt19937 random(20240601);
  // Bit patterns 0 to 0x7f7ffffe cover every non-negative finite float except FLT_MAX, whose next
  // float up would be infinity.
  std::uniform_int_distribution<std::uint32_t> any_finite(0, 0x7f7ffffeu);
  for (int i = 0; i < 20'000; ++i) {
    const float low = same_bits<float>(any_finite(random));
    // The mean of two neighbouring floats is exact in double, so halfway is the true tie point.
    const double halfway = (static_cast<double>(low) + std::nextafter(low, INFINITY)) / 2;
    std::string text = exact_text(halfway);
    // On odd rounds a 1 far after the last digit puts the text a hair above the tie, so it must
    // round up.
    if (i % 2 == 1) text.insert(text.find('e'), "000000000001");
    float target = 0.0f;
    ASSERT_EQ(read_real(text, target), ValueRead::value) << text;
    // strtof serves as the correctly rounded reference; bits must match exactly, sign and
    // subnormals included.
    ASSERT_EQ(bits(target), bits(std::strtof(text.c_str(), nullptr))) << text;
  }
}

}  // namespace
}  // namespace obrantis
