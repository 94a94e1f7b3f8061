#pragma once
// The record stage: decodes every capture record and tallies nu and r.

#include <ostream>

#include "core/conversion.h"
#include "text/line_reader.h"

namespace obrantis {

/// How the record stage ended.
enum class RecordStageEnd {
  tallied,       ///< end of input, the end outcome, or the record limit
  format_error,  ///< a record could not be decoded: the format-error stop
};

/// Decodes and tallies the capture records, from `conv.line` (when
/// `record_in_hand`) and then from `in`, and sets the records-read count. On
/// the format-error stop it writes its three lines to `out` and leaves the
/// record at fault in `conv.line`. Records beyond the limit are not tallied;
/// one warning on `err` names the first of them. A layout that does not fit
/// PERIODS is warned about on `err` too.
RecordStageEnd read_records(Conversion& conv, LineReader& in, bool record_in_hand,
                            std::ostream& out, std::ostream& err);

}  // namespace obrantis
