#include "text/format_writer.h"

namespace obrantis {

void format_lines(std::string&, const FormatText&, std::span<const Item>) {}

void write_format(std::ostream&, const FormatText&, std::initializer_list<Item>) {}

void write_field(std::span<char>, const FormatText&, std::initializer_list<Item>) {}

}  // namespace obrantis
