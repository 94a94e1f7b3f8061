#pragma once
// The record layout reader: decodes one capture record with the layout the
// user wrote in the FORMAT directive.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "driver/conversion.h"
#include "input/layout_program.h"

namespace obrantis {

/// How the decode of one record ended.
enum class Decode {
  decoded,  ///< every item received a value
  end,      ///< the layout asked for a second line of the record
  error,    ///< the layout or a field cannot be read
};

/// A record layout, parsed once per run into a compact form.
class RecordLayout {
 public:
  /// Parses `text`, the 250 columns of the FORMAT directive (columns past
  /// 250 are not part of it). A malformed layout is not an exception: every
  /// decode then gives Decode::error.
  explicit RecordLayout(std::string_view text);

  /// Decodes `line` into `items` (at least one: the codes, then the
  /// frequency). Allocates nothing, and takes time in proportion to the
  /// number of items times the length of the layout at most; `items` may be
  /// partly written on end or error.
  Decode decode(std::span<const char, kLineWidth> line, std::span<std::int32_t> items) const;

 private:
  std::optional<LayoutProgram> program_;
};

}  // namespace obrantis
