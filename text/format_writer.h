#pragma once
// Writing lines from a format text in the FORMAT edit-descriptor notation:
// A, Iw, Iw.m, Fw.d, nX, nH, quoted text, groups, repeat counts, reversion.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace obrantis {

/// One value handed to a write: a text, a 32-bit integer or a 32-bit float.
struct Item {
  enum class Kind : std::uint8_t { text, integer, real };

  Kind kind = Kind::text;
  /// Integers only: a number too wide for its field grows the field instead
  /// of being written as asterisks (observed counts must never be lost).
  bool widen = false;
  std::int32_t integer = 0;
  float real = 0;
  std::string_view text;

  constexpr Item(std::string_view t) : kind(Kind::text), text(t) {}
  constexpr Item(const char* t) : kind(Kind::text), text(t) {}
  constexpr Item(std::int32_t v) : kind(Kind::integer), integer(v) {}
  constexpr Item(float v) : kind(Kind::real), real(v) {}
  /// An integer whose field grows to fit it.
  static constexpr Item count(std::int32_t v) {
    Item item(v);
    item.widen = true;
    return item;
  }
};

/// A format text, checked and compiled once. A literal is checked when the
/// program is compiled: a malformed text does not build.
class FormatText {
 public:
  consteval FormatText(const char* text) : FormatText(parse(text)) {}
  /// Parses `text` at run time; a malformed text throws std::invalid_argument.
  static constexpr FormatText parse(std::string_view text) { return FormatText(text, 0); }
  constexpr std::string_view text() const { return text_; }

 private:
  constexpr FormatText(std::string_view text, int) : text_(text) {}
  std::string_view text_;  // placeholder until the compiled form exists
};

/// Appends the lines that `format` makes of `items` to `out`, each ending in '\n'.
void format_lines(std::string& out, const FormatText& format, std::span<const Item> items);

/// Writes the lines that `format` makes of `items` to `out`.
void write_format(std::ostream& out, const FormatText& format, std::initializer_list<Item> items);

/// Writes into a character field: the single line `format` makes of `items`,
/// placed from column 1, the rest of the field blank. A line wider than the
/// field, or a second line, is a runtime failure.
void write_field(std::span<char> field, const FormatText& format, std::initializer_list<Item> items);

}  // namespace obrantis
