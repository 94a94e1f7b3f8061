#include "core/quoting.h"

namespace obrantis {

std::string shown(std::string_view text, bool blank_too) {
  std::string out;
  out.reserve(text.size());
  const unsigned char first_shown = blank_too ? 0x21 : 0x20;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= first_shown && byte < 0x7F) {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// Built by appending: a string put in front of another makes GCC 12 at -O3
// warn of an overlap that cannot happen.
std::string quoted(std::string_view text) {
  std::string in_quotes;
  in_quotes.reserve(text.size() + 2);
  in_quotes += '"';
  in_quotes += shown(text);
  in_quotes += '"';
  return in_quotes;
}

}  // namespace obrantis
