#include "input/header.h"

namespace obrantis {

bool read_header(Conversion&, LineReader&, std::ostream&) { return false; }

}  // namespace obrantis
