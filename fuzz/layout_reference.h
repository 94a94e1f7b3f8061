#pragma once
// A slow, plain decoder for a layout already known to be well formed: it
// builds a tree of the format items and walks it, every repetition of every
// group one by one, with an unbounded column. The fuzz target compares it
// with RecordLayout, whose folded groups and bounded column must give the
// same outcome and the same values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "input/integer_field.h"

namespace obrantis::reference {

enum class Outcome { decoded, end, error, gave_up };

struct Node {
  enum Kind { field, group, slash, colon, right, left, to, blank_null, blank_zero, none } kind;
  std::int64_t count = 1;  // repeat count, or the amount of a move
  std::int64_t width = 0;  // field
  bool integer = false;    // field: I or G
  std::vector<Node> items;  // group
};

class Decoder {
 public:
  /// `text` must be a layout that parse_layout accepted.
  explicit Decoder(std::string_view text) {
    int depth = 0;
    for (const char raw : text) {
      if (raw == ' ') continue;
      const char c = raw >= 'a' && raw <= 'z' ? static_cast<char>(raw - 'a' + 'A') : raw;
      chars_ += c;
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
    }
    at_ = 1;  // past the outer left parenthesis
    root_.kind = Node::group;
    readable_ = list(root_.items);
  }

  /// Whether the tree could be built; false means the two parsers disagree.
  bool readable() const { return readable_; }

  Outcome decode(std::span<const char, kLineWidth> line, std::span<std::int32_t> items,
                 long budget) {
    line_ = line.data();
    items_ = items;
    taken_ = 0;
    column_ = 1;
    blank_ = BlankMode::null;
    budget_ = budget;
    const Step step = walk(root_.items);
    if (step == Step::stop) return outcome_;
    return taken_ < items_.size() ? Outcome::end : Outcome::decoded;
  }

 private:
  enum class Step { go, stop };

  Step stop(Outcome outcome) {
    outcome_ = outcome;
    return Step::stop;
  }

  Step walk(const std::vector<Node>& nodes) {
    for (const Node& node : nodes) {
      if (--budget_ < 0) return stop(Outcome::gave_up);
      const bool done = taken_ == items_.size();
      switch (node.kind) {
        case Node::field:
          for (std::int64_t i = 0; i < node.count; ++i) {
            if (taken_ == items_.size()) return stop(Outcome::decoded);
            if (!node.integer) return stop(Outcome::error);
            const auto value = read_integer_field(field_text(node.width), blank_);
            if (!value) return stop(Outcome::error);
            items_[taken_++] = *value;
            column_ += node.width;
            if (--budget_ < 0) return stop(Outcome::gave_up);
          }
          break;
        case Node::group:
          for (std::int64_t i = 0; i < node.count; ++i) {
            if (walk(node.items) == Step::stop) return Step::stop;
          }
          break;
        case Node::slash:
          if (!done) return stop(Outcome::end);
          break;
        case Node::colon:
          if (done) return stop(Outcome::decoded);
          break;
        case Node::right: column_ += node.count; break;
        case Node::left: column_ = std::max<std::int64_t>(1, column_ - node.count); break;
        case Node::to: column_ = node.count; break;
        case Node::blank_null: blank_ = BlankMode::null; break;
        case Node::blank_zero: blank_ = BlankMode::zero; break;
        case Node::none: break;
      }
      // Past this the bounded column of the real decoder may differ.
      if (column_ > (std::int64_t{1} << 50)) return stop(Outcome::gave_up);
    }
    return Step::go;
  }

  std::string_view field_text(std::int64_t width) const {
    if (column_ > kLineWidth) return {};
    const std::int64_t last = std::min<std::int64_t>(column_ + width - 1, kLineWidth);
    return {line_ + column_ - 1, static_cast<std::size_t>(last - column_ + 1)};
  }

  char peek() const { return at_ < chars_.size() ? chars_[at_] : '\0'; }
  bool digit() const { return peek() >= '0' && peek() <= '9'; }
  std::int64_t number() {
    std::int64_t n = 0;
    while (digit()) n = n * 10 + (chars_[at_++] - '0');
    return n;
  }
  /// Skips ".d" and "Ee" parts, which have no effect on input.
  void skip_digits_parts() {
    while (peek() == '.' || (peek() == 'E' && at_ + 1 < chars_.size() &&
                             chars_[at_ + 1] >= '0' && chars_[at_ + 1] <= '9')) {
      ++at_;
      number();
    }
  }

  bool list(std::vector<Node>& nodes) {
    while (at_ < chars_.size()) {
      const char c = peek();
      if (c == ')') {
        ++at_;
        return true;
      }
      if (c == ',') {
        ++at_;
        continue;
      }
      if (c == '+' || c == '-') ++at_;
      const bool counted = digit();
      const std::int64_t count = counted ? number() : 1;
      Node node{Node::none, count, 0, false, {}};
      const char letter = at_ < chars_.size() ? chars_[at_++] : '\0';
      switch (letter) {
        case '(':
          node.kind = Node::group;
          if (!list(node.items)) return false;
          break;
        case '/': node.kind = Node::slash; break;
        case ':': node.kind = Node::colon; break;
        case 'P': break;
        case 'X': node.kind = Node::right; break;
        case 'T':
          node.kind = peek() == 'L' ? Node::left : peek() == 'R' ? Node::right : Node::to;
          if (node.kind != Node::to) ++at_;
          node.count = number();
          break;
        case 'S':
          if (peek() == 'P' || peek() == 'S') ++at_;
          break;
        case 'B':
          if (peek() == 'N' || peek() == 'Z') {
            node.kind = chars_[at_++] == 'N' ? Node::blank_null : Node::blank_zero;
            break;
          }
          [[fallthrough]];
        case 'I': case 'G': case 'A': case 'L': case 'O': case 'Z': case 'F': case 'D': case 'E':
          if (letter == 'E' && (peek() == 'N' || peek() == 'S')) ++at_;
          node.kind = Node::field;
          node.integer = letter == 'I' || letter == 'G';
          node.width = digit() ? number() : 1;
          skip_digits_parts();
          break;
        default:
          return false;
      }
      nodes.push_back(std::move(node));
    }
    return false;
  }

  std::string chars_;
  std::size_t at_ = 0;
  Node root_{Node::group, 1, 0, false, {}};
  bool readable_ = false;

  const char* line_ = nullptr;
  std::span<std::int32_t> items_;
  std::size_t taken_ = 0;
  std::int64_t column_ = 1;
  BlankMode blank_ = BlankMode::null;
  long budget_ = 0;
  Outcome outcome_ = Outcome::decoded;
};

}  // namespace obrantis::reference
