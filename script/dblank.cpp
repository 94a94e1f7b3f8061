#include "script/dblank.h"

namespace obrantis {

void dblank(std::span<const char, kBufferWidth>, std::ostream&) {}

}  // namespace obrantis
