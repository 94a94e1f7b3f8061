#include "text/list_directed.h"

namespace obrantis {

void list_line(std::string&, std::initializer_list<Item>) {}

void write_list(std::ostream&, std::initializer_list<Item>) {}

}  // namespace obrantis
