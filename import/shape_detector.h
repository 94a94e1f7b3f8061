#pragma once
// The shape of a file, recognised from its first line that is neither blank
// nor a comment.

#include <string_view>

#include "import/import.h"

namespace obrantis::import {

/// A line holding a comma, or whose first word is a name (not a code) with
/// tabs or semicolons between the cells, is a table's header row. Otherwise
/// a first word of two codes or more is a history string, and one code alone
/// the first of codes per period; a name alone on the line heads a table of
/// one column; a first word that is a name followed by others on a line
/// without tab, semicolon or comma is the header row of codes per period.
ImportShape detect_shape(std::string_view first_line);

/// The shape's name as options and messages write it.
std::string_view shape_name(ImportShape shape);

}  // namespace obrantis::import
