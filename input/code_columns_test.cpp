/*
 * Checks the SSE2 path of classify_code_columns against the bytewise form, and the bytewise form
 * against each per-byte rule. expect_same runs both forms on the same 64 columns and compares
 * their three masks.
 */
#include "input/code_columns.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace obrantis {
namespace {

void expect_same(const std::array<char, kCodeColumns>& columns) {
  const CodeColumnBits vector = classify_code_columns(columns.data());
  const CodeColumnBits bytewise = classify_code_columns_bytewise(columns.data());
  EXPECT_EQ(vector.caught, bytewise.caught);
  EXPECT_EQ(vector.high, bytewise.high);
  EXPECT_EQ(vector.readable, bytewise.readable);
}

TEST(CodeColumns, ReadsDigitsBlanksAndTheRest) {
  std::array<char, kCodeColumns> columns;
  const char text[] = "0123456789 -+M./:\xff\x80";
  // The 19-character pattern repeats across the 64 columns. Each character therefore lands in
  // several lanes and in each 16-column group.
  for (std::size_t k = 0; k < kCodeColumns; ++k) columns[k] = text[k % (sizeof text - 1)];
  const CodeColumnBits bits = classify_code_columns_bytewise(columns.data());
  for (std::size_t k = 0; k < kCodeColumns; ++k) {
    const char c = columns[k];
    SCOPED_TRACE(k);
    EXPECT_EQ((bits.caught >> k) & 1, c >= '1' && c <= '9' ? 1u : 0u);
    EXPECT_EQ((bits.high >> k) & 1, static_cast<signed char>(c) > '1' ? 1u : 0u);
    // The high mask means "code 2 and above" only among readable columns. The two bytes with the
    // top bit set are negative as signed char, so they are not high.
    if ((bits.readable >> k) & 1) {
      EXPECT_EQ((bits.high >> k) & 1, c >= '2' && c <= '9' ? 1u : 0u);
    }
    EXPECT_EQ((bits.readable >> k) & 1, (c >= '0' && c <= '9') || c == ' ' ? 1u : 0u);
  }
  expect_same(columns);
}

// Every byte value in every column, the others blank or random.
TEST(CodeColumns, VectorFormAgreesWithTheBytewiseForm) {
  std::array<char, kCodeColumns> columns;
  // This makes 256 × 64 cases, each with one non-blank byte. Every byte value is tried in every
  // bit position, with the blanks around it setting readable.
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t k = 0; k < kCodeColumns; ++k) {
      columns.fill(' ');
      columns[k] = static_cast<char>(byte);
      expect_same(columns);
    }
  }
  std::mt19937 random(7);
  for (int n = 0; n < 2000; ++n) {
    // Even trials use fully random bytes. Odd trials draw from digits, a blank and 'M', which
    // gives mixed runs of readable and unreadable columns.
    for (char& c : columns) c = static_cast<char>(n % 2 == 0 ? random() : "0123 M"[random() % 6]);
    expect_same(columns);
  }
}

}  // namespace
}  // namespace obrantis
