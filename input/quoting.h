#pragma once
// Texts of the user's input shown inside messages.

#include <string>
#include <string_view>

namespace obrantis {

/// `text` in double quotes, each byte that cannot be shown (a control
/// character, a byte of 0x7F and above) written as \xHH.
std::string quoted(std::string_view text);

}  // namespace obrantis
