#pragma once
// Texts of the user's input shown inside messages.

#include <string>
#include <string_view>

namespace obrantis {

/// `text` with each byte that cannot be shown (a control character, a byte
/// of 0x7F and above, and the blank too when `blank_too`) written as \xHH.
std::string shown(std::string_view text, bool blank_too = false);

/// `text` in double quotes, shown as shown() shows it.
std::string quoted(std::string_view text);

}  // namespace obrantis
