/*
 * Reads a signed whole number that fills a word, for the shape readers' counts and codes.
 */
#include "import/shape_reader.h"

#include <limits>

namespace obrantis::import {

bool read_count(std::string_view word, std::int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    negative = word[0] == '-';
    i = 1;
  }
  // An empty word, or a sign with no digits after it, is not a number.
  if (i == word.size()) return false;
  std::int64_t n = 0;
  for (; i < word.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(word[i]) - '0';
    if (digit > 9) return false;
    n = n * 10 + digit;
    // Testing after each digit stops n before the int64 can overflow. "2147483648" returns false,
    // so the accepted range is -2147483647 to 2147483647.
    if (n > std::numeric_limits<std::int32_t>::max()) return false;
  }
  value = negative ? -n : n;
  return true;
}

}  // namespace obrantis::import
