#pragma once
// The list-directed line: one leading blank, then texts and integers.

#include <initializer_list>
#include <ostream>
#include <string>

#include "text/format_writer.h"

namespace obrantis {

/// Appends one list-directed line of `items` (texts and integers) to `out`,
/// ending in '\n'. An integer takes 11 columns, right-aligned; one blank stands
/// before every item except the first and a text that follows a text.
void list_line(std::string& out, std::initializer_list<Item> items);

/// Writes one list-directed line of `items` to `out`.
void write_list(std::ostream& out, std::initializer_list<Item> items);

}  // namespace obrantis
