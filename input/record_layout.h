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

/// Why a decode gave Decode::error, worked out after the fact for a message.
struct DecodeFault {
  enum class Kind : std::uint8_t {
    layout,      ///< the layout text cannot be parsed (find_layout_error says why)
    descriptor,  ///< a data edit descriptor other than I or G met while an item is due
    field,       ///< an integer field that cannot be read
  };
  Kind kind = Kind::layout;
  /// descriptor and field: the index of the item that was due.
  std::size_t item = 0;
  /// field: its first column on the line (past 120 for a field off the line) and width.
  std::int64_t column = 0;
  std::int32_t width = 0;
  /// descriptor: the column of its letter in the layout text.
  std::size_t layout_column = 0;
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

  /// Decodes again a record whose decode gave Decode::error and says why.
  DecodeFault explain(std::span<const char, kLineWidth> line, std::span<std::int32_t> items) const;

  /// The compact form, or nothing when the layout text cannot be parsed.
  const std::optional<LayoutProgram>& program() const { return program_; }

 private:
  template <bool kExplain>
  Decode walk(std::span<const char, kLineWidth> line, std::span<std::int32_t> items, DecodeFault* fault) const;

  std::optional<LayoutProgram> program_;
};

}  // namespace obrantis
