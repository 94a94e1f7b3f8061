#include "input/record_layout.h"

#include <algorithm>

#include "input/integer_field.h"

namespace obrantis {
namespace {

/// The columns of a field of `width` columns at `column` that lie on the line;
/// none when it starts past the last column.
std::string_view field_text(std::span<const char, kLineWidth> line, std::int64_t column,
                            std::int32_t width) {
  if (column > kLineWidth) return {};
  const std::int64_t last = std::min<std::int64_t>(column + width - 1, kLineWidth);
  return {line.data() + (column - 1), static_cast<std::size_t>(last - column + 1)};
}

/// Reads `items.size()` fields of `width` columns one after the other, from
/// `column` on; false when one cannot be read.
// Inlined into both walks: the decode of every record depends on it.
[[gnu::always_inline]] inline bool read_fields(std::span<const char, kLineWidth> line, std::int64_t column,
                                               std::int32_t width, BlankMode blank, std::span<std::int32_t> items) {
  std::size_t i = 0;
  if (column <= kLineWidth) {
    // The fields that lie wholly on the line need no bounds work each. The
    // division is needed only when some of them do not fit.
    const auto columns_left = static_cast<std::size_t>(kLineWidth - column + 1);
    const auto width_columns = static_cast<std::size_t>(width);
    const std::size_t whole = items.size() * width_columns <= columns_left
                                  ? items.size()
                                  : std::min(items.size(), columns_left / width_columns);
    const char* at = line.data() + (column - 1);
    if (width == 1) {
      // The common run of capture codes: one column each, read in one sweep.
      if (!read_one_column_fields(at, items.first(whole))) return false;
      i = whole;
    }
    for (; i < whole; ++i, at += width) {
      const auto value = read_field(std::string_view(at, static_cast<std::size_t>(width)), blank);
      if (!value) return false;
      items[i] = *value;
    }
    column += static_cast<std::int64_t>(whole) * width;
  }
  for (; i < items.size(); ++i) {
    const auto value = read_integer_field(field_text(line, column, width), blank);
    if (!value) return false;
    items[i] = *value;
    column = std::min(column + width, kColumnLimit);
  }
  return true;
}

/// The first of `count` fields of `width` columns from `column` on that
/// cannot be read, for a run of fields that read_fields() failed on.
DecodeFault find_bad_field(std::span<const char, kLineWidth> line, std::int64_t column, std::int32_t width,
                           BlankMode blank, std::size_t first_item, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (!read_integer_field(field_text(line, column, width), blank)) {
      return {DecodeFault::Kind::field, first_item + k, column, width, 0};
    }
    column = std::min(column + width, kColumnLimit);
  }
  return {};  // not reached: read_fields() failed on one of them
}

}  // namespace

RecordLayout::RecordLayout(std::string_view text)
    : program_(parse_layout(text.substr(0, kTextWidth))) {}

RecordLayout::RecordLayout(std::string_view text, std::size_t items) : RecordLayout(text) {
  if (program_ && items >= 1 && items <= FieldPlan::kMaxItems) plan_.emplace(*program_, items);
}

Decode RecordLayout::decode(std::span<const char, kLineWidth> line,
                            std::span<std::int32_t> items) const {
  if (plan_ && items.size() == plan_->items()) return plan_->decode(line, items);
  return walk(line, items);
}

Decode RecordLayout::walk(std::span<const char, kLineWidth> line,
                          std::span<std::int32_t> items) const {
  return walk_layout<false>(line, items, nullptr);
}

DecodeFault RecordLayout::explain(std::span<const char, kLineWidth> line,
                                  std::span<std::int32_t> items) const {
  DecodeFault fault;
  walk_layout<true>(line, items, &fault);
  return fault;
}

// The walk is written once and compiled twice: the reference decode, and
// the explaining walk that runs only after a decode has failed and records
// where. Nothing the decode does depends on kExplain.
template <bool kExplain>
Decode RecordLayout::walk_layout(std::span<const char, kLineWidth> line, std::span<std::int32_t> items,
                                 [[maybe_unused]] DecodeFault* fault) const {
  if (!program_) return Decode::error;
  if (items.empty()) return Decode::decoded;
  return walk_format(*program_, items.size(),
                     [&](const LayoutOp& op, std::int64_t column, BlankMode blank, std::size_t first,
                         std::size_t count) {
                       if (!op.integer) {
                         if constexpr (kExplain) {
                           *fault = {DecodeFault::Kind::descriptor, first, 0, 0, op.source_column};
                         }
                         return false;
                       }
                       if (!read_fields(line, column, op.width, blank, items.subspan(first, count))) {
                         if constexpr (kExplain) *fault = find_bad_field(line, column, op.width, blank, first, count);
                         return false;
                       }
                       return true;
                     });
}

}  // namespace obrantis
