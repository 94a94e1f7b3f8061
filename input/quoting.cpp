#include "input/quoting.h"

namespace obrantis {

// Built by appending: a string put in front of another makes GCC 12 at -O3
// warn of an overlap that cannot happen.
std::string quoted(std::string_view text) {
  std::string in_quotes;
  in_quotes.reserve(text.size() + 2);
  in_quotes += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      in_quotes += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      in_quotes += "\\x";
      in_quotes += kHex[byte >> 4];
      in_quotes += kHex[byte & 15];
    }
  }
  in_quotes += '"';
  return in_quotes;
}

}  // namespace obrantis
