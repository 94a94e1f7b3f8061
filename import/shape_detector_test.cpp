// The shape told from a file's first line, and the delimiter of a table.

#include "import/shape_detector.h"

#include <gtest/gtest.h>

#include "import/table_reader.h"

namespace obrantis::import {
namespace {

// Histories have a first word of several codes ("0A0B", ".1.1"). Codes have a single code or a
// negative number first, or a name followed by other words without any delimiter. A table is any
// line with a comma, a name with tab or semicolon, or a name alone, quoted or followed by blanks.
TEST(ShapeDetector, FirstLines) {
  struct Case {
    std::string_view line;
    ImportShape shape;
  };
  for (const auto& [line, shape] : std::initializer_list<Case>{
           {"1111110  1 0 ;", ImportShape::histories},
           {"  0110\t3", ImportShape::histories},
           {"0A0B 1;", ImportShape::histories},
           {".1.1 2", ImportShape::histories},
           {"1 0 1 1 male", ImportShape::codes},
           {"1;0;1;1", ImportShape::codes},
           {"-1 0 1", ImportShape::codes},
           {"H:A1984 H: H: S:", ImportShape::codes},
           {"ch,freq", ImportShape::table},
           {"\"\",\"ch\",\"freq\"", ImportShape::table},
           {"0110,3", ImportShape::table},
           {"ch\tfreq", ImportShape::table},
           {"id;t1;t2", ImportShape::table},
           {"ch", ImportShape::table},
           {"\"ch\"", ImportShape::table},
           {"capture_history  ", ImportShape::table},
       }) {
    EXPECT_EQ(detect_shape(line), shape) << line;
  }
}

// Tab outranks semicolon and semicolon outranks comma, whatever their order in the line. A
// semicolon inside quotes is not counted, and a line with none of the three gives 0.
TEST(TableDelimiter, TabThenSemicolonThenCommaOutsideQuotes) {
  EXPECT_EQ(table_delimiter("a,b;c\td"), '\t');
  EXPECT_EQ(table_delimiter("a,b;c"), ';');
  EXPECT_EQ(table_delimiter("\"a;b\",c"), ',');
  EXPECT_EQ(table_delimiter("a b c"), 0);
}

}  // namespace
}  // namespace obrantis::import
