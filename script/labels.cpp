#include "script/labels.h"

namespace obrantis {

void write_labels(Conversion&, std::ostream&) {}

}  // namespace obrantis
