#include "input/record_layout.h"

namespace obrantis {

RecordLayout::RecordLayout(std::string_view) {}

Decode RecordLayout::decode(std::span<const char, kLineWidth>, std::span<std::int32_t>) const {
  return Decode::end;
}

}  // namespace obrantis
