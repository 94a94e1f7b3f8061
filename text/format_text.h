#pragma once
// A format text in the FORMAT edit-descriptor notation, compiled once into a
// short list of elements: A, Iw, Iw.m, Fw.d, nX, nH, quoted text, groups and
// repeat counts. A literal text is compiled when the program is compiled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace obrantis {

/// One element of a compiled format text.
struct FormatOp {
  enum class Code : std::uint8_t {
    text,     ///< A: a text item, whole
    integer,  ///< Iw or Iw.m: an integer item
    real,     ///< Fw.d: a floating-point item
    skip,     ///< nX: `count` columns to the right
    literal,  ///< nH or quoted text: characters of the format text itself
    open,     ///< the opening parenthesis of a group taken `count` times
    close,    ///< the closing parenthesis of the innermost open group
  };

  Code code = Code::close;
  /// Literal from quoted text: a doubled quote stands for one quote.
  bool doubled_quotes = false;
  /// Repeat count of a data element or a group; columns of nX.
  std::uint16_t count = 1;
  /// w of Iw and Fw.d.
  std::uint16_t width = 0;
  /// m of Iw.m (0 when absent), d of Fw.d.
  std::uint16_t digits = 0;
  /// Literal: offset and length of its characters in the format text.
  std::uint16_t first = 0;
  std::uint16_t length = 0;

  constexpr bool is_data() const { return code <= Code::real; }
};

/// Throws std::invalid_argument for a malformed format text.
[[noreturn]] inline void throw_malformed(std::string_view text, std::size_t column, const char* reason) {
  throw std::invalid_argument("malformed format text \"" + std::string(text) + "\" at column " +
                              std::to_string(column) + ": " + reason);
}

/// A format text, checked and compiled once. A literal is checked when the
/// program is compiled: a malformed text does not build.
class FormatText {
 public:
  static constexpr std::size_t kMaxOps = 64;
  /// Groups nested inside the outer parentheses, at most.
  static constexpr std::size_t kMaxDepth = 16;
  /// The largest count, width or number of decimals; also the longest text.
  static constexpr std::size_t kMaxNumber = 65535;

  consteval FormatText(const char* text) : FormatText(parse(text)) {}
  /// Parses `text` at run time; a malformed text throws std::invalid_argument.
  /// The characters of `text` must outlive the result.
  static constexpr FormatText parse(std::string_view text) { return FormatText(text, 0); }

  constexpr std::string_view text() const { return text_; }
  constexpr std::span<const FormatOp> ops() const { return {ops_.data(), size_}; }
  /// Where processing resumes when the final parenthesis is reached with
  /// items left: the opening of the last group at the outer level, else 0.
  constexpr std::size_t reversion() const { return reversion_; }
  /// Whether a data element stands anywhere in the text.
  constexpr bool has_data() const { return has_data_; }
  /// Whether a data element stands at or after the reversion point.
  constexpr bool reversion_has_data() const { return reversion_has_data_; }

 private:
  class Parser;

  constexpr FormatText(std::string_view text, int);

  std::string_view text_;
  std::array<FormatOp, kMaxOps> ops_{};
  std::size_t size_ = 0;
  std::size_t reversion_ = 0;
  bool has_data_ = false;
  bool reversion_has_data_ = false;
};

/// Reads a format text from left to right into the elements of a FormatText.
class FormatText::Parser {
 public:
  constexpr Parser(std::string_view text, FormatText& format) : text_(text), format_(format) {}

  constexpr void run() {
    if (text_.size() > kMaxNumber) malformed("the text is too long");
    expect('(');
    if (peek() != ')') list(0);
    expect(')');
    if (peek() != kEnd) malformed("text after the final closing parenthesis");
    for (std::size_t i = 0; i < format_.size_; ++i) {
      if (!format_.ops_[i].is_data()) continue;
      format_.has_data_ = true;
      if (i >= format_.reversion_) format_.reversion_has_data_ = true;
    }
  }

 private:
  static constexpr int kEnd = -1;

  // Not constexpr: reached while compiling a literal, it stops the build.
  [[noreturn]] void malformed(const char* reason) const {
    throw_malformed(text_, pos_ + 1, reason);
  }

  // The next character that is not a blank, upper-cased; kEnd at the end.
  constexpr int peek() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (pos_ == text_.size()) return kEnd;
    const char c = text_[pos_];
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c);
  }

  constexpr bool accept(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  constexpr void expect(char c) {
    if (!accept(c)) malformed(c == ')' ? "expected ',' or ')'" : "expected '('");
  }

  // Digits, blanks between them ignored; nothing when no digit stands here.
  constexpr std::optional<std::uint16_t> number() {
    if (const int c = peek(); c < '0' || c > '9') return std::nullopt;
    std::size_t value = 0;
    for (int c = peek(); c >= '0' && c <= '9'; c = peek()) {
      value = value * 10 + static_cast<std::size_t>(c - '0');
      if (value > kMaxNumber) malformed("number too large");
      ++pos_;
    }
    return static_cast<std::uint16_t>(value);
  }

  constexpr std::uint16_t required_number(bool positive) {
    const auto value = number();
    if (!value) malformed("expected a number");
    if (positive && *value == 0) malformed("expected a number above zero");
    return *value;
  }

  constexpr void add(const FormatOp& op) {
    if (format_.size_ == kMaxOps) malformed("more elements than a format text can hold");
    format_.ops_[format_.size_++] = op;
  }

  constexpr void list(std::size_t depth) {
    do {
      element(depth);
    } while (accept(','));
  }

  constexpr void element(std::size_t depth) {
    const auto repeat = number();
    if (repeat && *repeat == 0) malformed("a count of zero");
    const std::uint16_t count = repeat.value_or(1);
    const int c = peek();
    if (c == kEnd) malformed("expected an element");
    ++pos_;
    switch (c) {
      case '(':
        group(depth, count);
        return;
      case 'A':
        add({.code = FormatOp::Code::text, .count = count});
        return;
      case 'I': {
        const std::uint16_t width = required_number(true);
        const std::uint16_t digits = accept('.') ? required_number(false) : 0;
        add({.code = FormatOp::Code::integer, .count = count, .width = width, .digits = digits});
        return;
      }
      case 'F': {
        const std::uint16_t width = required_number(true);
        if (!accept('.')) malformed("expected '.' and the number of decimals");
        const std::uint16_t digits = required_number(false);
        add({.code = FormatOp::Code::real, .count = count, .width = width, .digits = digits});
        return;
      }
      case 'X':
        if (!repeat) malformed("X needs a number of columns before it");
        add({.code = FormatOp::Code::skip, .count = count});
        return;
      case 'H':
        if (!repeat) malformed("H needs a number of characters before it");
        if (text_.size() - pos_ < count) malformed("fewer characters after H than its count");
        add(literal(pos_, count, false));
        pos_ += count;
        return;
      case '\'':
        if (repeat) malformed("a count before quoted text");
        quoted();
        return;
      default:
        --pos_;
        malformed("unknown element");
    }
  }

  constexpr void group(std::size_t depth, std::uint16_t count) {
    if (depth == kMaxDepth) malformed("groups nested too deeply");
    const std::size_t open = format_.size_;
    add({.code = FormatOp::Code::open, .count = count});
    list(depth + 1);
    expect(')');
    add({.code = FormatOp::Code::close});
    if (depth == 0) format_.reversion_ = open;
  }

  // pos_ stands after the opening quote; a doubled quote is one quote.
  constexpr void quoted() {
    const std::size_t first = pos_;
    bool doubled = false;
    for (;;) {
      const std::size_t quote = text_.find('\'', pos_);
      if (quote == std::string_view::npos) malformed("quoted text without its closing quote");
      pos_ = quote + 1;
      if (pos_ < text_.size() && text_[pos_] == '\'') {
        doubled = true;
        ++pos_;
        continue;
      }
      add(literal(first, quote - first, doubled));
      return;
    }
  }

  static constexpr FormatOp literal(std::size_t first, std::size_t length, bool doubled) {
    return {.code = FormatOp::Code::literal,
            .doubled_quotes = doubled,
            .first = static_cast<std::uint16_t>(first),
            .length = static_cast<std::uint16_t>(length)};
  }

  std::string_view text_;
  FormatText& format_;
  std::size_t pos_ = 0;
};

constexpr FormatText::FormatText(std::string_view text, int) : text_(text) {
  Parser(text, *this).run();
}

}  // namespace obrantis
