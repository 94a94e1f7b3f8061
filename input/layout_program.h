#pragma once
// The compact form of a record layout: the whole layout checked once, each
// run of control edits and each group without a data edit descriptor folded
// into a single step, so that decoding a record is a walk over a short list.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/conversion.h"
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
};

using LayoutProgram = std::vector<LayoutOp>;

/// Parses a layout text up to the right parenthesis that matches its first
/// left parenthesis; nothing after it is read. Gives nothing for a layout
/// that is malformed, holds quoted text or nH, or has no data edit
/// descriptor at all.
std::optional<LayoutProgram> parse_layout(std::string_view text);

}  // namespace obrantis
