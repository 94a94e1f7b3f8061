#pragma once
// Writing lines from a format text in the FORMAT edit-descriptor notation:
// A, Iw, Iw.m, Fw.d, nX, nH, quoted text, groups, repeat counts, reversion.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "text/format_text.h"

namespace obrantis {

/// One value handed to a write: a text, a 32-bit integer or a 32-bit float.
/// A text item views characters that must outlive the write.
struct Item {
  enum class Kind : std::uint8_t { text, integer, real };

  Kind kind = Kind::text;
  /// Integers only: a number too wide for its field grows the field instead
  /// of being written as asterisks (observed counts must never be lost).
  bool widen = false;
  std::int32_t integer = 0;
  float real = 0;
  std::string_view text;

  /// An empty text, a placeholder in a fixed list that a write takes a prefix of.
  constexpr Item() = default;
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

/// Appends the lines that `format` makes of `items` to `out`, each ending in '\n'.
/// An item of the wrong kind for its element, or items left over by a text
/// that has no data element to take them, throws std::invalid_argument.
void format_lines(std::string& out, const FormatText& format, std::span<const Item> items);
void format_lines(std::string& out, const FormatText& format, std::initializer_list<Item> items);

/// Writes the lines that `format` makes of `items` to `out`.
void write_format(std::ostream& out, const FormatText& format, std::span<const Item> items);
void write_format(std::ostream& out, const FormatText& format, std::initializer_list<Item> items);

/// Writes into a character field: the single line `format` makes of `items`,
/// placed from column 1, the rest of the field blank. A line wider than the
/// field, or a second line, is a runtime failure.
void write_field(std::span<char> field, const FormatText& format, std::span<const Item> items);
void write_field(std::span<char> field, const FormatText& format, std::initializer_list<Item> items);

/// Appends `value` right-aligned in `width` columns with at least `min_digits`
/// digits; w asterisks when it needs more columns, unless `widen` lets the
/// field grow to fit it.
void append_integer(std::string& out, std::int32_t value, std::size_t width, std::size_t min_digits,
                    bool widen);

}  // namespace obrantis
