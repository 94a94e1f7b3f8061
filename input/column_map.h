#pragma once
// The net effect of positioning edits on the current column, as one value
// that can be composed and repeated in constant time.

#include <algorithm>
#include <cstdint>

namespace obrantis {

/// Columns are held in 1..kColumnLimit: a move to the right that would pass
/// it stops there. A layout can only tell this from unbounded columns by
/// moving more than 2^61 - 120 columns right and then nearly as far back,
/// which needs nested repeat counts far beyond any real layout. The bound
/// keeps every sum below in the 64-bit range.
inline constexpr std::int64_t kColumnLimit = std::int64_t{1} << 61;

/// The column map c -> clamp(c + shift, low, high) on columns 1..kColumnLimit.
/// X, TR, TL, T and any sequence or repetition of them have this form; a T
/// gives a constant map (low == high).
struct ColumnMap {
  std::int64_t low = 1;              ///< 1 <= low <= high
  std::int64_t high = kColumnLimit;  ///< high <= kColumnLimit
  std::int64_t shift = 0;            ///< -kColumnLimit <= shift <= kColumnLimit

  /// nX and TRn: n columns to the right.
  static constexpr ColumnMap right(std::int64_t n) { return {1, kColumnLimit, bounded(n)}; }
  /// TLn: n columns to the left, but not before column 1.
  static constexpr ColumnMap left(std::int64_t n) { return {1, kColumnLimit, -bounded(n)}; }
  /// Tc: to column c.
  static constexpr ColumnMap to(std::int64_t c) {
    const std::int64_t column = std::clamp<std::int64_t>(c, 1, kColumnLimit);
    return {column, column, 0};
  }

  constexpr std::int64_t operator()(std::int64_t column) const {
    return std::clamp(column + shift, low, high);
  }

  /// This map followed by `next`.
  constexpr ColumnMap then(const ColumnMap& next) const {
    return {clamp_into(low + next.shift, next), clamp_into(high + next.shift, next),
            bounded(shift + next.shift)};
  }

  /// This map applied `times` (>= 1) times in a row.
  constexpr ColumnMap repeated(std::int64_t times) const {
    if (low == high || shift == 0 || times <= 1) return *this;
    if (shift > 0) {
      return {std::min(high, low + scaled(shift, times - 1)), high, scaled(shift, times)};
    }
    return {low, std::max(low, high - scaled(-shift, times - 1)), -scaled(-shift, times)};
  }

 private:
  static constexpr std::int64_t bounded(std::int64_t n) {
    return std::clamp(n, -kColumnLimit, kColumnLimit);
  }
  static constexpr std::int64_t clamp_into(std::int64_t column, const ColumnMap& next) {
    return std::clamp(column, next.low, next.high);
  }
  /// n * times, held at kColumnLimit; 0 < n <= kColumnLimit.
  static constexpr std::int64_t scaled(std::int64_t n, std::int64_t times) {
    return n > kColumnLimit / times ? kColumnLimit : n * times;
  }
};

}  // namespace obrantis
