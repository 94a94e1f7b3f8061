#pragma once
// How each capture code is read: not caught, caught, or caught and not
// released (lost). Without a map only 0 and 1 are read; a map of codes, such
// as "0=0,1=1,2=lost,3-9=1,.=0", says how to read the others. A code is one
// character of a history string, or one word of codes per period. Nothing
// ever gives a code other than 0 and 1 a meaning but the map.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace obrantis::import {

enum class Code : std::uint8_t { unknown = 0, not_caught = 1, caught = 2, lost = 3 };

class CodeMap {
 public:
  /// 0 not caught, 1 caught, nothing else.
  CodeMap();
  /// The map of codes: entries KEY=VALUE separated by commas; KEY a code,
  /// or a range "3-9" of numbers or "A-Z" of characters; VALUE 0, 1 or lost.
  /// The entries change the reading of 0 and 1 as well. A map that gives one
  /// code two meanings (an entry and a range, two ranges that overlap, an
  /// entry repeated) is refused, naming both entries; the same meaning twice
  /// is accepted. Throws RuntimeFailure, naming the option as `option`, on a
  /// map that cannot be read.
  static CodeMap parse(std::string_view text, std::string_view option = "--codes");

  bool given() const { return given_; }
  Code of(unsigned char c) const { return table_[c]; }
  Code of(std::string_view code) const;

 private:
  struct Range {
    long long low;
    long long high;
    Code code;
  };
  std::array<Code, 256> table_{};
  std::map<std::string, Code, std::less<>> words_;  ///< codes of more than one character
  std::vector<Range> ranges_;                        ///< numeric ranges, for codes of more than one digit
  bool given_ = false;
};

/// What each code means, in words.
std::string_view meaning(Code code);

/// Whether `code` marks a missing value (not sampled): NA, ".", "-", or an empty cell.
bool is_missing_mark(std::string_view code);

/// The codes found, each with how often it was found and where first; a
/// code the map gives no meaning is listed in one choice at the end (asked,
/// never filled in).
///
/// The tally is bounded: every code of one character is counted (256 at
/// most), and at most kKeptCodes distinct longer codes of at most
/// kKeptLength bytes each; any other code is counted with the "other codes",
/// by its meaning, so memory stays flat for any number of distinct codes
/// (a range of the map that reads millions of different numbers). Messages
/// and the summary show a code cut at kShownLength characters, with its length.
class CodeCounter {
 public:
  static constexpr std::size_t kKeptCodes = 100;
  static constexpr std::size_t kKeptLength = 64;
  static constexpr std::size_t kShownLength = 20;

  /// A code of one character (the hot path of history strings); its meaning
  /// is looked up when the tally is shown.
  void count(unsigned char c) { ++bytes_[c]; }
  /// A code of any length, read as `read` (its meaning in the map).
  void count(std::string_view code, Code read);
  /// Notes a code that the map does not read, at its place ("line 3,
  /// column 5"); only the first place of each code is kept.
  void unknown(std::string_view code, long line, std::size_t column);
  /// The same, the place in words (a table's "line 24, column section (3)").
  void unknown(std::string_view code, std::string_view place);
  bool any_unknown() const { return unknown_times_ != 0; }

  /// "0 not caught (1,234), 1 caught (...)".
  std::string report(const CodeMap& map) const;
  /// Asks (throws ChoiceNeeded with ChoiceKind::code_meanings) for the
  /// meaning of every code the map gives none, each with how often it was
  /// found and its first place; marks of a missing value apart.
  [[noreturn]] void fail_unknown(const CodeMap& map) const;

 private:
  struct Tally {
    std::uint64_t times = 0;
    std::string place;          ///< first place where the map gave it no meaning; empty if none
  };
  struct Other {
    std::array<std::uint64_t, 4> times{};  ///< by meaning
    std::uint64_t unknown_times = 0;        ///< of the codes with no meaning, times
    std::string first;                      ///< the first with no meaning, cut to kShownLength
    std::size_t first_length = 0;
    std::string place;
  };


  std::array<std::uint64_t, 256> bytes_{};
  std::array<std::string, 256> byte_places_;
  std::map<std::string, Tally, std::less<>> words_;
  Other other_;
  std::uint64_t unknown_times_ = 0;
};

/// A code as shown in messages: printable characters as they are, others (a
/// blank too, which would not be seen) as \xNN; a code longer than
/// CodeCounter::kShownLength is cut, with its length: "1234567890123456789012... (100000 characters)".
std::string shown_code(std::string_view code);
/// A number with thousands separated by commas.
std::string with_commas(std::int64_t n);

}  // namespace obrantis::import
