// The interval lengths an import writes: exactly those the model script
// holds as given, in their shortest form; and the title's length as it is
// counted in messages.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/failure.h"
#include "import/input_writer.h"

namespace obrantis::import {
namespace {

/// The message of the failure `write` throws; empty when it throws none.
template <typename Write>
std::string failure_of(Write write) {
  try {
    write();
  } catch (const RuntimeFailure& failure) {
    return failure.what();
  }
  return "";
}

TEST(InputWriter, IntervalLengthsAreWrittenOnlyAsTheModelScriptHoldsThem) {
  const struct {
    const char* given;
    const char* written;  // empty: refused
  } cases[] = {
      {"1", "1"},           {"2.5", "2.5"},     {" 1.50 ", "1.5"},    {"001.2500", "1.25"},  {".5", "0.5"},
      {"7.", "7"},          {"0.0001", "0.0001"}, {"999.9999", "999.9999"}, {"999.99990", "999.9999"},
      // Below 0.0001 the script shows 0.0000 or, below the float range, no interval statement at all.
      {"0", ""},            {"0.0000", ""},     {"0.00005", ""},
      {"0.000000000000000000000000000000000000000000000001", ""},
      // From 1000 on the eight columns of the field hold asterisks or "Infinity".
      {"1000", ""},         {"1000000000000000000000000000000000000000", ""},
      // A fifth decimal would be rounded away.
      {"1.23456", ""},      {"0.00012", ""},
      {"1e-40", ""},        {"1e39", ""},       {"-1", ""},           {"inf", ""},           {"", ""},
      {".", ""},            {"1.2.3", ""},      {"1 2", ""},
  };
  for (const auto& c : cases) {
    if (*c.written != '\0') {
      EXPECT_EQ(interval_length_text(std::string_view(c.given)), c.written) << c.given;
      continue;
    }
    const std::string message = failure_of([&] { interval_length_text(std::string_view(c.given)); });
    EXPECT_NE(message.find("from 0.0001 to 999.9999 with at most four decimals"), std::string::npos)
        << c.given << ": " << message;
  }
}

TEST(InputWriter, WorkedOutIntervalLengthsAreRoundedToFourDecimals) {
  EXPECT_EQ(interval_length_text(7.0), "7");
  EXPECT_EQ(interval_length_text(0.1 + 0.2), "0.3");
  EXPECT_EQ(interval_length_text(1.0 / 12), "0.0833");
  EXPECT_EQ(interval_length_text(0.00005001), "0.0001");
  EXPECT_EQ(interval_length_text(999.99994), "999.9999");
  for (const double refused : {0.0, 0.00004999, 999.99995001, 1000.0, 1e300, -1.0,
                               std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    const std::string message = failure_of([&] { interval_length_text(refused); });
    EXPECT_NE(message.find("the model script holds interval lengths from 0.0001 to 999.9999"), std::string::npos)
        << refused << ": " << message;
  }
  EXPECT_EQ(failure_of([] { interval_length_text(1234.5); }),
            "the interval length 1234.5: the model script holds interval lengths from 0.0001 to 999.9999, written "
            "with four decimals");
}

TEST(InputWriter, IntervalListsNameTheLengthRefused) {
  EXPECT_EQ(parse_intervals("1, 2.50 ,0.0001"), (std::vector<std::string>{"1", "2.5", "0.0001"}));
  EXPECT_EQ(failure_of([] { parse_intervals("1,1000,1"); }),
            "--intervals: interval 2 is \"1000\"; write each length as a number from 0.0001 to 999.9999 with at most "
            "four decimals, the lengths the model script holds (e.g. 1 or 2.5), separated by commas");
  EXPECT_NE(failure_of([] { parse_intervals("1,1,"); }).find("interval 3 is \"\""), std::string::npos);
  // A front end names the option in its own terms.
  EXPECT_TRUE(failure_of([] { parse_intervals("0", "intervals"); }).starts_with("intervals: interval 1 is \"0\"; "));
  EXPECT_TRUE(failure_of([] { check_title(std::string(115, 'x'), "title"); }).starts_with("title: the title has 115"));
}

TEST(InputWriter, TitleLengthCountsCharactersAndBytes) {
  std::string accented;
  for (int k = 0; k < 57; ++k) accented += "\xC3\xA9";  // 57 "é": 114 bytes, kept
  EXPECT_NO_THROW(check_title(accented));
  EXPECT_EQ(failure_of([&] { check_title(accented + "\xC3\xA9"); }),
            "--title: the title has 58 characters, 116 bytes in UTF-8; the converter keeps 114 bytes");
  EXPECT_EQ(failure_of([] { check_title(std::string(115, 'x')); }),
            "--title: the title has 115 characters; the converter keeps 114");
}

}  // namespace
}  // namespace obrantis::import
