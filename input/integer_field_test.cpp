#include "input/integer_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace obrantis {
namespace {

struct FieldCase {
  std::string_view field;
  BlankMode mode;
  std::optional<std::int32_t> value;  // nothing: the field cannot be read
};

constexpr auto N = BlankMode::null;
constexpr auto Z = BlankMode::zero;

TEST(IntegerField, ReadsBlanksSignsAndDigitsAsTheBlankModeSays) {
  const FieldCase cases[] = {
      {"", N, 0},           {"    ", N, 0},         {"    ", Z, 0},
      {"7", N, 7},          {"  42", N, 42},        {"42  ", N, 42},
      {" 1 2", N, 12},      {" 1 2", Z, 102},       {"12  ", Z, 1200},
      {"-5", N, -5},        {"+7", N, 7},           {" - 3", N, -3},
      {" - 3", Z, -3},      {"-3 ", Z, -30},        {"007", N, 7},
      {"-0", N, 0},         {"- ", Z, 0},  // after the sign a blank is a zero digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_integer_field(c.field, c.mode), c.value)
        << '"' << c.field << "\" in mode " << (c.mode == Z ? "ZERO" : "NULL");
  }
}

TEST(IntegerField, RejectsAnythingButOneLeadingSignAndDigits) {
  const FieldCase cases[] = {
      {"-", N, {}},   {"+  ", N, {}},  {"  -", Z, {}},  {"1-2", N, {}}, {"1 -2", N, {}},
      {"--1", N, {}}, {"+-1", N, {}},  {"1a", N, {}},   {"M", N, {}},   {"\t1", N, {}},
      {"1.0", N, {}}, {"1,0", N, {}},  {"1e3", N, {}},  {"\xB1", N, {}}, {std::string_view("1\0", 2), N, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_integer_field(c.field, c.mode), std::nullopt) << '"' << c.field << '"';
  }
}

TEST(IntegerField, ChecksTheSigned32BitRange) {
  const FieldCase cases[] = {
      {"2147483647", N, 2147483647},
      {"+2147483647", N, 2147483647},
      {"-2147483648", N, -2147483647 - 1},
      {"0000000000002147483647", N, 2147483647},
      {"2147483648", N, {}},
      {"-2147483649", N, {}},
      {"99999999999", N, {}},
      {"4294967296", N, {}},  // would wrap to 0 in 32 bits
      {"214748364 ", Z, 2147483640},
      {"2147483647 ", N, 2147483647},
      {"2147483647 ", Z, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_integer_field(c.field, c.mode), c.value) << '"' << c.field << '"';
  }
}

}  // namespace
}  // namespace obrantis
