#include "text/value_reader.h"

namespace obrantis {

ValueRead read_integer(std::string_view, std::int32_t&) { return ValueRead::failed; }

ValueRead read_real(std::string_view, float&) { return ValueRead::failed; }

}  // namespace obrantis
