#include <algorithm>
#include <string_view>

#include "input/integer_field.h"
#include "input/record_layout.h"

namespace obrantis {

// The walk of RecordLayout::walk, with each field noted rather than read.
FieldPlan::FieldPlan(const LayoutProgram& ops, std::size_t items) : items_(items) {
  outcome_ = walk_format(ops, items, [this](const LayoutOp& op, std::int64_t column, BlankMode blank,
                                            std::size_t, std::size_t count) {
    if (!op.integer) return false;
    for (std::size_t k = 0; k < count; ++k) {
      add_field(column, op.width, blank);
      column = std::min(column + op.width, kColumnLimit);
    }
    return true;
  });
}

void FieldPlan::add_field(std::int64_t column, std::int64_t width, BlankMode blank) {
  item_fields_.push_back({column, width});
  Run field;
  field.blank = blank;
  if (column <= kLineWidth) {
    const std::int64_t last = std::min<std::int64_t>(column + width - 1, kLineWidth);
    field.offset = static_cast<std::uint8_t>(column - 1);
    field.length = static_cast<std::uint8_t>(last - column + 1);
  } else {
    field.offset = kLineWidth;
    field.length = 0;
  }
  // A field with one column on the line reads the same whatever its width
  // and blank mode: a digit is its value, a blank is 0, anything else fails.
  field.one_column = field.length == 1;
  if (field.one_column && !runs_.empty()) {
    Run& last = runs_.back();
    if (last.one_column && last.offset + last.count == field.offset) {
      ++last.count;
      return;
    }
  }
  runs_.push_back(field);
}

std::optional<FieldPlan::Field> FieldPlan::sole_field_after(std::size_t first) const {
  if (outcome_ != Decode::decoded || runs_.size() != 2 || !runs_[0].one_column || runs_[0].count != first) {
    return std::nullopt;
  }
  const Run& last = runs_[1];
  if (last.one_column || last.count != 1 || last.length == 0 || last.length > kMaxWordWidth) return std::nullopt;
  return Field{last.offset, last.length, last.blank};
}

std::optional<std::size_t> FieldPlan::one_column_items(std::size_t count) const {
  if (count == 0 || runs_.empty() || !runs_[0].one_column || runs_[0].count < count) return std::nullopt;
  return runs_[0].offset;
}

Decode FieldPlan::decode(std::span<const char, kLineWidth> line,
                         std::span<std::int32_t> items) const {
  return decode_from(line, items, 0);
}

Decode FieldPlan::decode_from(std::span<const char, kLineWidth> line, std::span<std::int32_t> items,
                              std::size_t first) const {
  // The runs wholly before item `first` are passed over.
  auto run = runs_.begin();
  std::size_t i = 0;
  while (run != runs_.end() && i + run->count <= first) i += (run++)->count;
  for (; run != runs_.end(); ++run) {
    const char* at = line.data() + run->offset;
    if (run->one_column) {
      const std::size_t skip = first > i ? first - i : 0;
      if (!read_one_column_fields(at + skip, items.subspan(i + skip, run->count - skip))) {
        return Decode::error;
      }
      i += run->count;
      continue;
    }
    // As the walk reads a field, but a field of up to eight columns is
    // taken from the line as one word first.
    const std::string_view field(at, run->length);
    std::optional<std::int32_t> value;
    if (field.size() - 1 < kMaxWordWidth) value = read_integer_word(line_word(line, run->offset), field.size(), run->blank);
    if (!value) value = read_field(field, run->blank);
    if (!value) return Decode::error;
    items[i++] = *value;
  }
  return outcome_;
}

}  // namespace obrantis
