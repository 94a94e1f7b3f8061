#pragma once
// The compact form of a record layout: the whole layout checked once, each
// run of control edits and each group without a data edit descriptor folded
// into a single step, so that decoding a record is a walk over a short list.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "input/column_map.h"
#include "input/integer_field.h"

namespace obrantis {

/// Groups that can be open at once: a group needs two columns of the text.
inline constexpr int kMaxGroupDepth = kTextWidth / 2;

/// More repetitions of a field than any record has items.
inline constexpr std::int64_t kMaxFieldRepeat = std::int64_t{1} << 62;

/// What one step of a layout program does.
enum class LayoutStep : std::uint8_t {
  position,     ///< moves the column and may set the blank mode (X, T, TL, TR, BN, BZ)
  next_record,  ///< a slash is obeyed: the item that is due lies on a further line
  field,        ///< a data edit descriptor with its repeat count
  open,         ///< the start of a group that holds a data edit descriptor
  close,        ///< the end of that group: repeat it or go on
};

/// One step of a layout program. Colons, kP, S, SP and SS leave no step:
/// while items remain they have no effect.
struct LayoutOp {
  LayoutStep step = LayoutStep::position;
  /// field: I or G; every other data edit descriptor gives the error outcome.
  bool integer = false;
  /// position: the blank mode it sets, if it holds a BN or BZ.
  std::optional<BlankMode> blank;
  /// field and open: the repeat count, 1 or more. A group that holds one
  /// field and nothing else becomes that field, its counts multiplied (held
  /// at kMaxFieldRepeat).
  std::int64_t count = 1;
  /// field: the field width, 1 or more.
  std::int32_t width = 0;
  /// close: the index of its open step.
  std::uint32_t open = 0;
  /// position: the net column move.
  ColumnMap map;
  /// field: the column of its descriptor's letter in the layout text, for messages.
  std::uint16_t source_column = 0;
};

using LayoutProgram = std::vector<LayoutOp>;

/// Parses a layout text up to the right parenthesis that matches its first
/// left parenthesis; nothing after it is read. Gives nothing for a layout
/// that is malformed, holds quoted text or nH, or has no data edit
/// descriptor at all.
std::optional<LayoutProgram> parse_layout(std::string_view text);

/// Why a layout text cannot be parsed.
enum class LayoutFault : std::uint8_t {
  none,
  no_opening,          ///< it does not begin with "("
  unclosed,            ///< the text ends while a group is open
  empty_group,         ///< "()"
  misplaced_comma,     ///< a comma with no item before or after it
  missing_comma,       ///< two items with no comma between them
  quoted_text,         ///< 'text', "text" or nH: output only
  tab,                 ///< a tab where only blanks may stand
  unknown_descriptor,  ///< a character no descriptor begins with
  missing_number,      ///< a width, count, column or .d that must be there
  zero,                ///< a repeat count, width or column of 0
  too_large,           ///< a number above 2147483647
  misplaced_count,     ///< a repeat count before T, BN, BZ, S, SP, SS or ":"
  misplaced_sign,      ///< a sign that is not part of a scale factor kP
  too_deep,            ///< groups nested deeper than the text could close
  no_field,            ///< no data edit descriptor at all
};

/// Where and why a layout text cannot be parsed: `column` is 1-based in
/// the text. Fault none when it parses.
struct LayoutError {
  std::size_t column = 0;
  LayoutFault fault = LayoutFault::none;
};

/// Parses `text` again and says why parse_layout() gave nothing. For
/// messages only: worked out after a decode has failed.
LayoutError find_layout_error(std::string_view text);

/// What one message says of `fault`, e.g. "a \")\" is missing".
std::string_view describe(LayoutFault fault);

/// The integer fields (I and G) of one pass through a layout, repeat counts
/// applied, up to its final right parenthesis or its first slash, whichever
/// comes first. Held at kMaxFieldRepeat.
struct FieldsPerPass {
  std::int64_t count = 0;
  bool ends_at_slash = false;
};
FieldsPerPass integer_fields_per_pass(const LayoutProgram& program);

}  // namespace obrantis
