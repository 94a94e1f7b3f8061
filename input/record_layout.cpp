#include "input/record_layout.h"

#include <algorithm>
#include <array>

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
/// `column` on, and moves `column` past them; false when one cannot be read.
// Inlined into both walks: the decode of every record depends on it.
[[gnu::always_inline]] inline bool read_fields(std::span<const char, kLineWidth> line, std::int64_t& column, std::int32_t width,
                 BlankMode blank, std::span<std::int32_t> items) {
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
      const std::string_view field(at, static_cast<std::size_t>(width));
      // Digits and blanks only, in a field too narrow to leave the 32-bit
      // range: the plain reader gives the value; anything else (a sign, a
      // letter, a wide field) goes to the full field reader.
      auto value = field.size() <= kMaxPlainWidth ? read_plain_field(field, blank) : std::nullopt;
      if (!value) value = read_integer_field(field, blank);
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
  const LayoutProgram& ops = *program_;
  // For each group being repeated: the passes left after the current one.
  std::array<std::int32_t, kMaxGroupDepth> passes_left;
  std::size_t depth = 0;
  std::int64_t column = 1;
  BlankMode blank = BlankMode::null;
  std::size_t taken = 0;
  // Every pass through a group meets a field, which takes an item or ends
  // the decode, so the walk is bounded by the items and the program length.
  for (std::size_t at = 0; at < ops.size();) {
    const LayoutOp& op = ops[at];
    switch (op.step) {
      case LayoutStep::position:
        column = op.map(column);
        if (op.blank) blank = *op.blank;
        ++at;
        break;
      case LayoutStep::next_record:
        return Decode::end;
      case LayoutStep::field: {
        if (!op.integer) {
          if constexpr (kExplain) *fault = {DecodeFault::Kind::descriptor, taken, 0, 0, op.source_column};
          return Decode::error;
        }
        // With no item left, format control stops before anything that
        // could change the outcome.
        const std::size_t left = items.size() - taken;
        const std::size_t reads =
            op.count < static_cast<std::int64_t>(left) ? static_cast<std::size_t>(op.count) : left;
        [[maybe_unused]] const std::int64_t first_column = column;
        if (!read_fields(line, column, op.width, blank, items.subspan(taken, reads))) {
          if constexpr (kExplain) *fault = find_bad_field(line, first_column, op.width, blank, taken, reads);
          return Decode::error;
        }
        taken += reads;
        if (taken == items.size()) return Decode::decoded;
        ++at;
        break;
      }
      case LayoutStep::open:
        passes_left[depth++] = static_cast<std::int32_t>(op.count - 1);
        ++at;
        break;
      case LayoutStep::close:
        if (passes_left[depth - 1] > 0) {
          --passes_left[depth - 1];
          at = op.open + 1;
        } else {
          --depth;
          ++at;
        }
        break;
    }
  }
  // The final right parenthesis with items remaining: the next item is due
  // on a further line.
  return Decode::end;
}

}  // namespace obrantis
