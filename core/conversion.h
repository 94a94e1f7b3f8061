#pragma once
// The conversion record: every value that passes from one stage of a run to
// the next. The run driver owns one for the whole run; each stage reads and
// writes its fields directly.

#include <array>
#include <cstdint>
#include <string_view>

namespace obrantis {

inline constexpr int kMaxPeriods = 60;      ///< room of xint, cap, nu and r
inline constexpr int kMaxRecords = 32000;   ///< capture records tallied at most
inline constexpr int kLineWidth = 120;      ///< the current line
inline constexpr int kTextWidth = 250;      ///< the title and the record layout
inline constexpr int kBufferWidth = 1024;   ///< the line buffer
inline constexpr int kLabelWidth = 12;      ///< one parameter label
inline constexpr int kMaxLabels = 500;      ///< parameter numbers 1..500

using Line = std::array<char, kLineWidth>;
using Text = std::array<char, kTextWidth>;
using Buffer = std::array<char, kBufferWidth>;
using Label = std::array<char, kLabelWidth>;

template <std::size_t N>
constexpr std::array<char, N> blanks() {
  std::array<char, N> a{};
  a.fill(' ');
  return a;
}

template <std::size_t N>
std::string_view view(const std::array<char, N>& a) {
  return {a.data(), N};
}

struct Conversion {
  /// Header stage: each header line; record stage: each capture record.
  Line line = blanks<kLineWidth>();
  /// Input line number of `line`, for diagnostics.
  long line_number = 0;

  /// Header stage (TITLE) → preamble. All blanks without a TITLE directive.
  Text title = blanks<kTextWidth>();
  /// Header stage (FORMAT) → record layout reader. All blanks without FORMAT.
  Text layout = blanks<kTextWidth>();
  /// Input line number of the FORMAT directive that gave `layout`; 0 without one.
  long layout_line = 0;
  /// Header stage (PRED) → record stage; 0 or less means no marked flag.
  std::int32_t marked_column = 0;
  /// Header stage (PERIODS rule) → every later stage.
  std::int32_t nyrs = 0;
  /// Set when a line met the PERIODS rule; without one the run fails.
  bool periods_seen = false;
  /// Header stage (PERIODS rule, cumulative) → preamble.
  std::int32_t npar = 0;
  /// Header stage (PERIODS rule, INTERVALS) → preamble; xint(1) = -1 means none given.
  std::array<float, kMaxPeriods + 1> interval{};

  /// Record layout reader → record stage: the codes of the record in hand.
  std::array<std::int32_t, kMaxPeriods + 1> capture{};
  /// Record layout reader → record stage: the frequency of the record in hand.
  std::int32_t frequency = 0;

  /// Record stage → cohort writer: released (l = 0) and lost (l = 1) counts.
  std::int32_t nu_[kMaxPeriods + 1][2][2] = {};
  /// Record stage → cohort writer: next recaptures, the m-array.
  std::int32_t r_[2][kMaxPeriods + 1][kMaxPeriods + 1] = {};
  /// Record stage → records-read line.
  std::int32_t records_read = 0;

  /// Labels section → model catalogue.
  std::array<Label, kMaxLabels + 1> labels{};
  /// Statements on their way to dblank; work-file lines during the copy.
  Buffer buffer = blanks<kBufferWidth>();

  // 1-based accessors, so the code reads like the formulas.
  float& xint(int i) { return interval[i]; }
  float xint(int i) const { return interval[i]; }
  std::int32_t& cap(int i) { return capture[i]; }
  std::int32_t cap(int i) const { return capture[i]; }
  std::int32_t& nu(int i, int s, int l) { return nu_[i][s][l]; }
  std::int32_t nu(int i, int s, int l) const { return nu_[i][s][l]; }
  std::int32_t& r(int s, int i, int j) { return r_[s][i][j]; }
  std::int32_t r(int s, int i, int j) const { return r_[s][i][j]; }
  Label& label(int k) { return labels[k]; }
  const Label& label(int k) const { return labels[k]; }
};

}  // namespace obrantis
