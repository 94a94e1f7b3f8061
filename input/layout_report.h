#pragma once
// What the record stage tells the user about the record layout: why a record
// could not be decoded, and where the layout and PERIODS do not fit together.
// Worked out only when there is something to tell.

#include <string>

#include "core/conversion.h"
#include "input/record_layout.h"

namespace obrantis {

/// Why the record in hand (conv.line) gave the error outcome with the record layout:
/// the record's line, the item due, the field's columns and what in it cannot
/// be read; or the FORMAT directive's line, the column in the layout and
/// why; or that no FORMAT directive was given.
std::string explain_format_error(const Conversion& conv);

/// A warning when one pass through the layout holds more integer fields than
/// PERIODS reads, so that the frequency comes from the field right after the
/// last code; empty when it does not, or when the layout cannot be read.
std::string extra_fields_warning(const Conversion& conv, const RecordLayout& layout);

/// The warning for the end outcome on the record in hand: no capture record
/// was tallied, and how many integer fields the layout gives for how many
/// PERIODS needs.
std::string end_outcome_warning(const Conversion& conv, const RecordLayout& layout);

}  // namespace obrantis
