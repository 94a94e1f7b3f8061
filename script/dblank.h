#pragma once
// The line compactor through which statements with number fields pass.

#include <ostream>
#include <span>

#include "core/conversion.h"

namespace obrantis {

/// Appends the compacted line buffer to the model script: blanks outside
/// comments are dropped (all are kept on a PROC line), trailing blanks
/// trimmed, columns 1021-1024 ignored; an empty result writes nothing.
void dblank(std::span<const char, kBufferWidth> buffer, std::ostream& script);

}  // namespace obrantis
