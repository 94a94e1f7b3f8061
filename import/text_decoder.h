#pragma once
// The bytes of a file to import as UTF-8 text: a UTF-8 byte-order mark is
// dropped, UTF-16 text with its mark (a spreadsheet's "Unicode text") is
// turned into UTF-8, UTF-32 text is refused. Fed block by block; a code unit
// or a mark split between blocks is held back until the next one.

#include <cstddef>
#include <string>
#include <string_view>

namespace obrantis::import {

class TextDecoder {
 public:
  /// The UTF-8 text of the next block: a view of `bytes` itself when the
  /// file is UTF-8 (valid until `bytes` goes), else of a buffer of its own
  /// (valid until the next call). Throws RuntimeFailure on text that cannot
  /// be read (UTF-32, a lone UTF-16 surrogate).
  std::string_view decode(std::string_view bytes);
  /// The text held back at the end of the file, if any.
  std::string_view finish();

  /// The encoding found: "UTF-8" (also for plain ASCII), "UTF-8 with a byte-order mark",
  /// "UTF-16LE" or "UTF-16BE"; empty before the first bytes.
  std::string_view encoding() const;

 private:
  enum class Encoding { unknown, utf8, utf8_mark, utf16le, utf16be };

  std::string_view start(std::string_view bytes, bool at_end);
  std::string_view from_utf16(std::string_view bytes, bool at_end);

  Encoding encoding_ = Encoding::unknown;
  std::string held_;    ///< bytes not yet decoded: the file's first bytes, a split code unit
  std::string output_;  ///< UTF-8 text decoded from UTF-16
  char32_t high_surrogate_ = 0;
};

}  // namespace obrantis::import
