#include "input/integer_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

TEST(IntegerField, OneColumnRunReadsEveryCharacterAsTheFieldReaderDoes) {
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const auto expected = read_integer_field(std::string_view(&ch, 1), N);
    ASSERT_EQ(expected, read_integer_field(std::string_view(&ch, 1), Z));
    // The character in the middle of a run of digits.
    const std::string run = std::string("12") + ch + "45";
    std::vector<std::int32_t> items(run.size(), -1);
    const bool read = read_one_column_fields(run.data(), items);
    EXPECT_EQ(read, expected.has_value()) << "character " << c;
    if (read) {
      EXPECT_EQ(items, (std::vector<std::int32_t>{1, 2, *expected, 4, 5}));
    }
  }
}

/// Adds to `fields` every field of `narrowest` to `widest` columns over `alphabet`.
void add_every_field(std::vector<std::string>& fields, std::string_view alphabet, std::size_t narrowest,
                     std::size_t widest) {
  for (std::size_t width = narrowest; width <= widest; ++width) {
    std::size_t combinations = 1;
    for (std::size_t k = 0; k < width; ++k) combinations *= alphabet.size();
    for (std::size_t n = 0; n < combinations; ++n) {
      std::string field;
      for (std::size_t rest = n, k = 0; k < width; ++k, rest /= alphabet.size()) {
        field += alphabet[rest % alphabet.size()];
      }
      fields.push_back(field);
    }
  }
}

TEST(IntegerField, PlainReaderAgreesWithTheFieldReaderOrDefers) {
  // Every field of up to four columns over characters at the edges of the
  // digits, plus nine-digit fields at the top of the plain reader's range.
  const std::string_view alphabet = " 059+-/:M";
  std::vector<std::string> fields = {"999999999", " 99999999", "99999999 ", "9 9 9 9 9",
                                     "-99999999", "000000001", "123456789"};
  add_every_field(fields, alphabet, 0, 4);
  for (const auto& field : fields) {
    const bool plain = field.find_first_not_of(" 0123456789") == std::string::npos;
    for (const BlankMode mode : {N, Z}) {
      const auto value = read_plain_field(field, mode);
      EXPECT_EQ(value.has_value(), plain) << '"' << field << '"';
      if (value) {
        EXPECT_EQ(value, read_integer_field(field, mode)) << '"' << field << '"';
      }
    }
  }
}

TEST(IntegerField, WordReaderAgreesWithTheFieldReaderOrDefers) {
  // Every field of up to four columns over digits, blanks, the minus sign
  // and their neighbours, and wider fields where blanks lead, trail and
  // interleave; the bytes past the field hold digits, blanks or anything.
  const std::string_view alphabet = " 019-/:M";
  std::vector<std::string> fields = {"99999999", "00000001", "12345678", " 1234567", "1234567 ", "  12  34",
                                     "1 2 3 4 ", "    7   ", "       9", "9       ", "       ", "-1234567",
                                     " 98765", "98765 ", "  -5", "0 0 0", "  -12 0", "-9999999", "      -1",
                                     "- 1", "+12", " -1-", "--1", "1-"};
  add_every_field(fields, alphabet, 1, 4);
  // What the word reader must read itself: blanks, perhaps a minus sign
  // with a digit right after it, then digits and blanks.
  const auto its_own = [](const std::string& field) {
    std::size_t k = field.find_first_not_of(' ');
    if (k == std::string::npos) return true;
    if (field[k] == '-') {
      if (k + 1 == field.size() || field[k + 1] < '0' || field[k + 1] > '9') return false;
      ++k;
    }
    return field.find_first_not_of(" 0123456789", k) == std::string::npos;
  };
  for (const auto& field : fields) {
    for (const std::string& beyond : {std::string("99999999"), std::string(8, ' '), std::string("\xff\x80-+M\t\0a", 8)}) {
      const std::string bytes = field + beyond;
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data(), 8);
      for (const BlankMode mode : {N, Z}) {
        const auto value = read_integer_word(word, field.size(), mode);
        if (value) {
          EXPECT_EQ(value, read_integer_field(field, mode)) << '"' << field << '"';
        } else {
          // Only a field of another kind, or blanks between digits in the
          // mode NULL, are left to the other readers.
          const auto first = field.find_first_of("0123456789");
          const auto last = field.find_last_of("0123456789");
          const bool inner_blank = first != std::string::npos && field.substr(first, last - first + 1).find(' ') != std::string::npos;
          EXPECT_TRUE(!its_own(field) || (mode == N && inner_blank)) << '"' << field << '"';
        }
      }
    }
  }
}

}  // namespace
}  // namespace obrantis
