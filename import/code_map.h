#pragma once
// How each capture code is read: not caught, caught, or caught and not
// released (lost). Without a map only 0 and 1 are read; --codes MAP, such as
// "0=0,1=1,2=lost,3-9=1,.=0", says how to read the others. A code is one
// character of a history string, or one word of codes per period.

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
  /// The map of --codes: entries KEY=VALUE separated by commas; KEY a code,
  /// or a range "3-9" of numbers or "A-Z" of characters; VALUE 0, 1 or lost.
  /// The entries change the reading of 0 and 1 as well. Throws RuntimeFailure
  /// on a map that cannot be read.
  static CodeMap parse(std::string_view text);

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

/// The codes found, each with how often it was found and where first; a
/// code outside the map is kept here to be listed in one failure.
class CodeCounter {
 public:
  void count(unsigned char c) { ++bytes_[c]; }
  void count(std::string_view code);
  /// Notes a code that the map does not read (at its first place). With a map given this
  /// is a failure at once, naming the line and column.
  void unknown(std::string_view code, long line, std::size_t column, const CodeMap& map);
  bool any_unknown() const { return !unknown_.empty(); }

  /// "0 not caught (1,234 times), 1 caught (...)".
  std::string report(const CodeMap& map) const;
  /// The failure for codes outside the map, listing every code found and a map to write.
  [[noreturn]] void fail_unknown(const CodeMap& map) const;

 private:
  std::vector<std::pair<std::string, std::uint64_t>> found() const;

  static constexpr std::size_t kMaxUnknown = 1000;

  std::array<std::uint64_t, 256> bytes_{};
  std::map<std::string, std::uint64_t, std::less<>> words_;
  struct Place {
    long line;
    std::size_t column;
  };
  std::map<std::string, Place, std::less<>> unknown_;
};

/// A code as shown in messages: printable characters as they are, others (a
/// blank too, which would not be seen) as \xNN.
std::string shown_code(std::string_view code);
/// A number with thousands separated by commas.
std::string with_commas(std::int64_t n);

}  // namespace obrantis::import
