#pragma once
// The single-value read: the first value of a piece of the current line.

#include <cstdint>
#include <string_view>

namespace obrantis {

/// What a single-value read found.
enum class ValueRead {
  value,   ///< a value was read into the target
  null,    ///< a null value: the target is unchanged
  failed,  ///< no readable value: the caller makes this a runtime failure
};

/// Reads the first value of `piece` as a 32-bit signed integer.
ValueRead read_integer(std::string_view piece, std::int32_t& target);

/// Reads the first value of `piece` as a 32-bit float, correctly rounded
/// (ties to even) from its decimal text.
ValueRead read_real(std::string_view piece, float& target);

}  // namespace obrantis
