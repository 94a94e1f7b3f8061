/*
 * Builds one list-directed output line in a string, and write_list sends that finished string to
 * the stream in a single write. An item of real kind raises std::invalid_argument, and by then
 * `out` already holds the leading blank and any earlier items.
 */
#include "text/list_directed.h"

#include <stdexcept>

namespace obrantis {

namespace {

constexpr std::size_t kIntegerWidth = 11;

}  // namespace

void list_line(std::string& out, std::initializer_list<Item> items) {
  out += ' ';
  const Item* previous = nullptr;
  for (const Item& item : items) {
    const bool text_after_text =
        previous != nullptr && previous->kind == Item::Kind::text && item.kind == Item::Kind::text;
    // Two adjacent texts join with no blank between them, so a text that needs spacing carries its
    // own leading blank, as " records read" does after a count.
    if (previous != nullptr && !text_after_text) out += ' ';
    switch (item.kind) {
      case Item::Kind::text:
        out.append(item.text);
        break;
      case Item::Kind::integer:
        append_integer(out, item.integer, kIntegerWidth, 0, true);
        break;
      case Item::Kind::real:
        throw std::invalid_argument("a list-directed line takes texts and integers only");
    }
    previous = &item;
  }
  out += '\n';
}

void write_list(std::ostream& out, std::initializer_list<Item> items) {
  std::string line;
  list_line(line, items);
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace obrantis
