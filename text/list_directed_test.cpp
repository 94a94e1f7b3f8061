/*
 * Checks the column layout of list_line case by case, the rejection of a float item, and that
 * write_list puts the same line on a stream.
 */
#include "text/list_directed.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace obrantis {
namespace {

// Returns what list_line appends to an empty string, so each case compares the whole line, leading
// blank and newline included.
std::string line(std::initializer_list<Item> items) {
  std::string out;
  list_line(out, items);
  return out;
}

TEST(ListDirected, Lines) {
  // A 250-character text checks that a long line is kept on one line and never broken.
  const std::string wide(250, 'Z');
  const struct {
    const char* name;
    std::string actual;
    std::string expected;
  } cases[] = {
      {"count and text", line({7, " records read"}), "           7  records read\n"},
      {"one text", line({"LABELS;"}), " LABELS;\n"},
      {"separator line", line({" "}), "  \n"},
      {"text after text", line({"ab", "cd"}), " abcd\n"},
      {"integer after text", line({"x", 5}), " x           5\n"},
      {"text after integer", line({5, "x"}), "           5 x\n"},
      {"two integers", line({1, -42}), "           1         -42\n"},
      {"most negative integer", line({std::numeric_limits<std::int32_t>::min()}), " -2147483648\n"},
      {"trailing blanks kept", line({"a  ", "b"}), " a  b\n"},
      {"never wrapped", line({"format=", std::string_view(wide)}), " format=" + wide + "\n"},
      {"no items", line({}), " \n"},
  };
  // The case name goes into each failure message to show which entry differs.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(ListDirected, FloatItemIsAProgrammingError) {
  std::string out;
  // A float item must throw std::invalid_argument rather than be printed.
  EXPECT_THROW(list_line(out, {1.5f}), std::invalid_argument);
}

TEST(ListDirected, WritesOneLineToAStream) {
  std::ostringstream out;
  write_list(out, {3, " records read"});
  EXPECT_EQ(out.str(), "           3  records read\n");
}

}  // namespace
}  // namespace obrantis
