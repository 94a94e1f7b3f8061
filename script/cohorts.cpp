#include "script/cohorts.h"

namespace obrantis {

void write_cohorts(const Conversion&, std::ostream&) {}

void copy_cohorts(Conversion&, std::istream&, std::ostream&) {}

}  // namespace obrantis
