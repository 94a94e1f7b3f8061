#include "script/model_catalogue.h"

namespace obrantis {

void write_model_catalogue(Conversion&, std::ostream&) {}

}  // namespace obrantis
