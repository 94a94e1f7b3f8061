/*
 * Holds the out-of-line failure LineSplitter raises when a line grows past kMaxLine bytes with no
 * line end.
 */
#include "import/line_splitter.h"

#include "core/failure.h"

namespace obrantis::import {

void LineSplitter::too_long() const {
  fail("a line longer than " + std::to_string(kMaxLine) +
       " bytes: this is no file of capture histories, or its lines end in a way not read (LF, CR LF and CR are)");
}

}  // namespace obrantis::import
