#pragma once
// Looks at the one-column code fields of a record 64 columns at a time: which
// hold a capture, which hold a 2 and which can be read at all, one bit per
// column. Defined here so the record stage can inline it: it runs once per
// record.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace obrantis {

/// The columns that classify_code_columns takes at once.
inline constexpr std::size_t kCodeColumns = 64;

/// Of kCodeColumns consecutive columns, bit k standing for column k.
struct CodeColumnBits {
  std::uint64_t caught = 0;    ///< a digit 1 to 9: the period holds a capture
  /// A byte above '1' as a signed char: of the readable columns, exactly
  /// the digits 2 to 9, the codes of 2 and above.
  std::uint64_t high = 0;
  std::uint64_t readable = 0;  ///< a digit or a blank (a blank reads 0)
};

/// classify_code_columns one column at a time, for any machine. The vector
/// form below must give exactly this, which a test checks.
inline CodeColumnBits classify_code_columns_bytewise(const char* columns) {
  CodeColumnBits bits;
  for (std::size_t k = 0; k < kCodeColumns; ++k) {
    const auto c = static_cast<unsigned char>(columns[k]);
    const bool digit = c >= '0' && c <= '9';
    const std::uint64_t bit = std::uint64_t{1} << k;
    if (digit && c != '0') bits.caught |= bit;
    if (static_cast<signed char>(c) > '1') bits.high |= bit;
    if (digit || c == ' ') bits.readable |= bit;
  }
  return bits;
}

/// Classifies the kCodeColumns columns from `columns` on. Where the machine
/// has 16-byte vectors (every x86-64 has), sixteen columns are compared at
/// once and their sign bits taken as a 16-bit mask; elsewhere the columns are
/// looked at one by one.
inline CodeColumnBits classify_code_columns(const char* columns) {
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i one = _mm_set1_epi8('1');
  CodeColumnBits bits;
  for (std::size_t k = 0; k < kCodeColumns; k += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + k));
    // c - '0' as an unsigned byte is at most 9 exactly for the digits.
    const __m128i value = _mm_sub_epi8(c, zero);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(value, nine), value);
    const __m128i caught = _mm_andnot_si128(_mm_cmpeq_epi8(c, zero), digit);
    const __m128i readable = _mm_or_si128(digit, _mm_cmpeq_epi8(c, blank));
    const auto mask = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))); };
    bits.caught |= mask(caught) << k;
    bits.high |= mask(_mm_cmpgt_epi8(c, one)) << k;
    bits.readable |= mask(readable) << k;
  }
  return bits;
#else
  return classify_code_columns_bytewise(columns);
#endif
}

}  // namespace obrantis
