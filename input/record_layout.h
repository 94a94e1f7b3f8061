#pragma once
// The record layout reader: decodes one capture record with the layout the
// user wrote in the FORMAT directive.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "input/integer_field.h"
#include "input/layout_program.h"

namespace obrantis {

/// How the decode of one record ended.
enum class Decode {
  decoded,  ///< every item received a value
  end,      ///< the layout asked for a second line of the record
  error,    ///< the layout or a field cannot be read
};

/// Why a decode gave Decode::error, worked out after the fact for a message.
struct DecodeFault {
  enum class Kind : std::uint8_t {
    layout,      ///< the layout text cannot be parsed (find_layout_error says why)
    descriptor,  ///< a data edit descriptor other than I or G met while an item is due
    field,       ///< an integer field that cannot be read
  };
  Kind kind = Kind::layout;
  /// descriptor and field: the index of the item that was due.
  std::size_t item = 0;
  /// field: its first column on the line (past 120 for a field off the line) and width.
  std::int64_t column = 0;
  std::int32_t width = 0;
  /// descriptor: the column of its letter in the layout text.
  std::size_t layout_column = 0;
};

/// The format control of a layout program for records of `items` items (at
/// least one): groups repeated, columns moved, blank modes set. Each data
/// edit descriptor met while items are due is handed to
/// `fields(op, column, blank, first, count)`: its `count` fields (as many of
/// its repetitions as items are left) take items `first` on, the first field
/// starting at `column` and each next one `op.width` columns on. The walk
/// goes on while `fields` gives true, and gives Decode::error when it gives
/// false. Both the walk of a layout, which reads the fields, and the field
/// plan, which notes where they lie, follow it.
template <typename Fields>
Decode walk_format(const LayoutProgram& ops, std::size_t items, Fields&& fields) {
  // For each group being repeated: the passes left after the current one.
  std::array<std::int32_t, kMaxGroupDepth> passes_left;
  std::size_t depth = 0;
  std::int64_t column = 1;
  BlankMode blank = BlankMode::null;
  std::size_t taken = 0;
  // Every pass through a group meets a field, which takes an item or ends
  // the walk, so the walk is bounded by the items and the program length.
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
        // With no item left, format control stops before anything that
        // could change the outcome.
        const std::size_t left = items - taken;
        const std::size_t count =
            op.count < static_cast<std::int64_t>(left) ? static_cast<std::size_t>(op.count) : left;
        if (!fields(op, column, blank, taken, count)) return Decode::error;
        // Each field moves the column on by its width, held at kColumnLimit.
        const std::int64_t moved = static_cast<std::int64_t>(count) * op.width;
        column = moved > kColumnLimit - column ? kColumnLimit : column + moved;
        taken += count;
        if (taken == items) return Decode::decoded;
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

/// The eight bytes of `line` from 0-based column `from` (below kLineWidth)
/// on, as a word whose lowest byte is that column. Near the line's end the
/// line's last eight bytes are read and shifted down, so nothing past the
/// line is read; the bytes above the line's end are then zero.
inline std::uint64_t line_word(std::span<const char, kLineWidth> line, std::size_t from) {
  std::uint64_t word = 0;
  if (from + 8 <= kLineWidth) {
    std::memcpy(&word, line.data() + from, 8);
  } else {
    std::memcpy(&word, line.data() + (kLineWidth - 8), 8);
    word >>= 8 * (from - (kLineWidth - 8));
  }
  return word;
}

/// The fields of a layout for records of a fixed number of items. Where
/// each field lies and how it reads blanks follows from the layout and the
/// number of items alone, never from a record; only whether a field can be
/// read does. So a walk of the layout done once gives every field's columns
/// and the outcome that a record whose fields all read gets, and a record
/// is decoded by reading those columns in turn.
class FieldPlan {
 public:
  /// Records of more items are left to the walk of the layout.
  static constexpr std::size_t kMaxItems = 256;

  /// Walks `program` once for records of `items` items (1 to kMaxItems).
  FieldPlan(const LayoutProgram& program, std::size_t items);

  /// The number of items it was compiled for.
  std::size_t items() const { return items_; }

  /// Decodes `line` into `items`, exactly items() of them, with the outcome
  /// and values the walk of the layout gives.
  Decode decode(std::span<const char, kLineWidth> line, std::span<std::int32_t> items) const;

  /// Decodes as decode() does, except that the first `first` items are
  /// neither read nor written: one_column_items(first) must have given their
  /// columns, and the caller has found each of them a digit or a blank.
  Decode decode_from(std::span<const char, kLineWidth> line, std::span<std::int32_t> items,
                     std::size_t first) const;

  /// A field of up to kMaxWordWidth columns on the line.
  struct Field {
    std::size_t offset = 0;  ///< 0-based column of its first column
    std::size_t width = 0;   ///< its columns on the line, 1 to kMaxWordWidth
    BlankMode blank = BlankMode::null;
  };

  /// The one field read after the first `first` items when those are one
  /// run of one-column fields, that field lies on the line in at most
  /// kMaxWordWidth columns, and a record whose fields all read is decoded;
  /// nothing otherwise. A record is then decoded by reading the run and
  /// that field alone.
  std::optional<Field> sole_field_after(std::size_t first) const;

  /// Where the field of an item starts on the line (1-based, held at
  /// kColumnLimit) and its width.
  struct ItemField {
    std::int64_t column = 0;
    std::int64_t width = 0;
  };
  /// The fields of the items in item order: one for every item when the
  /// outcome is decoded, fewer when the walk ends first.
  const std::vector<ItemField>& item_fields() const { return item_fields_; }

  /// The 0-based column of the first of the first `count` items when those
  /// are read from `count` consecutive columns, one column each; nothing
  /// otherwise. For a record that decodes, each of these columns then holds
  /// a digit, its item's value, or a blank, a 0.
  std::optional<std::size_t> one_column_items(std::size_t count) const;

 private:
  /// Fields that follow each other on the line: one field, or a run of
  /// one-column fields in consecutive columns, read in one sweep.
  struct Run {
    std::uint8_t offset = 0;  ///< 0-based column of the first field; 120 when past the line
    std::uint8_t length = 0;  ///< columns of a single field on the line, 0 to 120
    std::uint16_t count = 1;  ///< one-column fields in the run, or 1
    BlankMode blank = BlankMode::null;
    bool one_column = false;
  };

  void add_field(std::int64_t column, std::int64_t width, BlankMode blank);

  std::vector<Run> runs_;
  std::vector<ItemField> item_fields_;
  std::size_t items_ = 0;
  /// The outcome once every field has been read: decoded, or end when a
  /// slash or the final right parenthesis comes first, or error when a data
  /// edit descriptor other than I or G does.
  Decode outcome_ = Decode::decoded;
};

/// A record layout, parsed once per run into a compact form.
class RecordLayout {
 public:
  /// Parses `text`, the 250 columns of the FORMAT directive (columns past
  /// 250 are not part of it). A malformed layout is not an exception: every
  /// decode then gives Decode::error.
  explicit RecordLayout(std::string_view text);

  /// The same, made ready for records of `items` items: their decode reads
  /// the fields of a FieldPlan rather than walking the layout. The result of
  /// every decode is the same.
  RecordLayout(std::string_view text, std::size_t items);

  /// Decodes `line` into `items` (at least one: the codes, then the
  /// frequency). Allocates nothing, and takes time in proportion to the
  /// number of items times the length of the layout at most; `items` may be
  /// partly written on end or error.
  Decode decode(std::span<const char, kLineWidth> line, std::span<std::int32_t> items) const;

  /// Decodes as decode() does, always by walking the layout: the reference
  /// the field plan is checked against.
  Decode walk(std::span<const char, kLineWidth> line, std::span<std::int32_t> items) const;

  /// The field plan that decode() follows for records of its item count, if any.
  const FieldPlan* plan() const { return plan_ ? &*plan_ : nullptr; }

  /// Decodes again a record whose decode gave Decode::error and says why.
  DecodeFault explain(std::span<const char, kLineWidth> line, std::span<std::int32_t> items) const;

  /// The compact form, or nothing when the layout text cannot be parsed.
  const std::optional<LayoutProgram>& program() const { return program_; }

 private:
  template <bool kExplain>
  Decode walk_layout(std::span<const char, kLineWidth> line, std::span<std::int32_t> items,
                     DecodeFault* fault) const;

  std::optional<LayoutProgram> program_;
  std::optional<FieldPlan> plan_;
};

}  // namespace obrantis
