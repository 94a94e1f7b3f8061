#include "script/preamble.h"

namespace obrantis {

void write_preamble(Conversion&, std::ostream&) {}

}  // namespace obrantis
