/*
 * Console keeps the text for standard output or error in an 8192-byte block and writes it when the
 * block fills or the stream syncs. The first error of a write stays in error_, and from then on
 * every drain writes nothing and reports failure. print writes one text, checks its flush and
 * turns a RuntimeFailure into one line on `err`.
 */
#include "cli/console.h"

#include <string_view>

#include "cli/platform.h"
#include "core/outcome.h"

namespace obrantis {

bool Console::drain() {
  const std::string_view text(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The block is emptied before the write, so even after a failure there is room again and later
  // text is dropped instead of overflowing.
  setp(block_.data(), block_.data() + block_.size());
  if (error_ == 0 && !text.empty()) error_ = platform::write_standard(stream_, text);
  return error_ == 0;
}

Console::int_type Console::overflow(int_type c) {
  // After a failed write, eof tells the stream to set its badbit; `c` is not stored.
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int print(std::string_view text, std::ostream& out, std::ostream& err) {
  try {
    out << text;
    flush_checked(out, "standard output");
    return kExitConverted;
  } catch (const RuntimeFailure& failure) {
    err << "obrantis: " << failure.what() << '\n';
    err.flush();
    return kExitFailure;
  }
}

}  // namespace obrantis
