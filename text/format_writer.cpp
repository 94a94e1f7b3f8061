#include "text/format_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "core/failure.h"

namespace obrantis {
namespace {

using Code = FormatOp::Code;

void append_asterisks(std::string& out, std::size_t width) { out.append(width, '*'); }

// `word` right-aligned in `width` columns, or asterisks when it does not fit.
void append_word(std::string& out, std::string_view word, std::size_t width) {
  if (word.size() > width) return append_asterisks(out, width);
  out.append(width - word.size(), ' ');
  out.append(word);
}

void append_infinity(std::string& out, bool negative, std::size_t width) {
  const std::string_view word = negative ? "-Infinity" : "Infinity";
  const std::string_view short_word = word.substr(0, word.size() - 5);
  append_word(out, word.size() <= width ? word : short_word, width);
}

// Fw.d of a finite value. std::to_chars rounds the exact binary value half to
// even; the digits are written into the output itself and then right-aligned,
// so a wide field needs no buffer of its own.
void append_fixed(std::string& out, float value, std::size_t width, std::size_t decimals) {
  const bool negative = std::signbit(value);
  const std::size_t start = out.size();
  // One column more than the field: "0.5" may fit once its zero is dropped.
  out.resize(start + width + 1);
  char* const field = out.data() + start;
  const auto [end, error] = std::to_chars(field, field + width + 1, std::fabs(static_cast<double>(value)),
                                          std::chars_format::fixed, static_cast<int>(decimals));
  if (error != std::errc{}) {
    out.resize(start);
    return append_asterisks(out, width);
  }
  const auto written = static_cast<std::size_t>(end - field);
  // With no decimals to_chars writes no point; the field always has one.
  const std::size_t point = decimals == 0 ? 1 : 0;
  const std::size_t whole = written - (decimals == 0 ? 0 : decimals + 1);
  std::size_t needed = (negative ? 1 : 0) + written + point;
  std::size_t dropped = 0;
  if (needed > width && whole == 1 && field[0] == '0') {
    dropped = 1;
    --needed;
  }
  if (needed > width) {
    out.resize(start);
    return append_asterisks(out, width);
  }
  char* const digits = field + width - point - (written - dropped);
  std::memmove(digits, field + dropped, written - dropped);
  if (point != 0) field[width - 1] = '.';
  char* blanks_end = digits;
  if (negative) *--blanks_end = '-';
  std::fill(field, blanks_end, ' ');
  out.resize(start + width);
}

void append_real(std::string& out, float value, std::size_t width, std::size_t decimals) {
  if (std::isnan(value)) return append_word(out, "NaN", width);
  if (std::isinf(value)) return append_infinity(out, value < 0, width);
  append_fixed(out, value, width, decimals);
}

[[noreturn]] void wrong_item(const FormatText& format, const char* element, const char* wanted) {
  throw std::invalid_argument("format text " + std::string(format.text()) + ": " + element +
                              " needs " + wanted + " item");
}

// Carries out one write: walks the elements with an explicit stack of open
// groups, hands each data element the next item, and ends the lines.
class Walker {
 public:
  Walker(std::string& out, const FormatText& format, std::span<const Item> items)
      : out_(out), format_(format), items_(items) {}

  void run() {
    const std::span<const FormatOp> ops = format_.ops();
    if (!items_.empty() && !format_.has_data()) no_data_for_items();
    std::size_t pc = 0;
    std::size_t data_left = 0;  // repetitions left of the data element at pc
    for (;;) {
      if (pc == ops.size()) {
        out_ += '\n';
        skipped_ = 0;
        if (next_ == items_.size()) return;
        if (!format_.reversion_has_data()) no_data_for_items();
        pc = format_.reversion();
        continue;
      }
      const FormatOp& op = ops[pc];
      switch (op.code) {
        case Code::open:
          groups_[depth_++] = {pc, op.count - 1u};
          ++pc;
          break;
        case Code::close:
          if (Group& group = groups_[depth_ - 1]; group.left > 0) {
            --group.left;
            pc = group.open + 1;
          } else {
            --depth_;
            ++pc;
          }
          break;
        case Code::skip:
          skipped_ += op.count;
          ++pc;
          break;
        case Code::literal:
          append_literal(op);
          ++pc;
          break;
        case Code::text:
        case Code::integer:
        case Code::real:
          if (next_ == items_.size()) {
            out_ += '\n';
            return;
          }
          if (data_left == 0) data_left = op.count;
          append_data(op, items_[next_++]);
          if (--data_left == 0) ++pc;
          break;
      }
    }
  }

 private:
  struct Group {
    std::size_t open;  // index of the group's opening element
    unsigned left;     // repetitions still to come
  };

  // Columns passed over by nX become blanks only once something follows them.
  void flush_skipped() {
    out_.append(skipped_, ' ');
    skipped_ = 0;
  }

  void append_literal(const FormatOp& op) {
    if (op.length == 0) return;
    flush_skipped();
    const std::string_view chars = format_.text().substr(op.first, op.length);
    if (!op.doubled_quotes) return void(out_.append(chars));
    for (std::size_t i = 0; i < chars.size(); ++i) {
      out_ += chars[i];
      if (chars[i] == '\'') ++i;
    }
  }

  void append_data(const FormatOp& op, const Item& item) {
    switch (op.code) {
      case Code::text:
        if (item.kind != Item::Kind::text) wrong_item(format_, "A", "a text");
        if (!item.text.empty()) flush_skipped();
        out_.append(item.text);
        return;
      case Code::integer:
        if (item.kind != Item::Kind::integer) wrong_item(format_, "I", "an integer");
        flush_skipped();
        append_integer(out_, item.integer, op.width, op.digits, item.widen);
        return;
      default:
        if (item.kind != Item::Kind::real) wrong_item(format_, "F", "a floating-point");
        flush_skipped();
        append_real(out_, item.real, op.width, op.digits);
        return;
    }
  }

  [[noreturn]] void no_data_for_items() const {
    throw std::invalid_argument("format text " + std::string(format_.text()) +
                                ": items left but no data element to take them");
  }

  std::string& out_;
  const FormatText& format_;
  std::span<const Item> items_;
  std::size_t next_ = 0;      // the next item to take
  std::size_t skipped_ = 0;   // columns passed over by nX, not yet written
  std::array<Group, FormatText::kMaxDepth> groups_{};
  std::size_t depth_ = 0;
};

}  // namespace

void append_integer(std::string& out, std::int32_t value, std::size_t width, std::size_t min_digits,
                    bool widen) {
  std::array<char, 10> reversed{};
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const std::size_t shown = std::max(count, min_digits);
  const std::size_t needed = shown + (value < 0 ? 1 : 0);
  if (needed > width) {
    if (!widen) return append_asterisks(out, width);
    width = needed;
  }
  out.append(width - needed, ' ');
  if (value < 0) out += '-';
  out.append(shown - count, '0');
  while (count > 0) out += reversed[--count];
}

void format_lines(std::string& out, const FormatText& format, std::span<const Item> items) {
  Walker(out, format, items).run();
}

void format_lines(std::string& out, const FormatText& format, std::initializer_list<Item> items) {
  format_lines(out, format, std::span<const Item>(items.begin(), items.size()));
}

void write_format(std::ostream& out, const FormatText& format, std::span<const Item> items) {
  static thread_local std::string lines;
  lines.clear();
  format_lines(lines, format, items);
  out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
}

void write_format(std::ostream& out, const FormatText& format, std::initializer_list<Item> items) {
  write_format(out, format, std::span<const Item>(items.begin(), items.size()));
}

void write_field(std::span<char> field, const FormatText& format, std::span<const Item> items) {
  // The buffer is kept from call to call: this runs for every statement and
  // label, and a line of the model script outgrows the string's own room.
  static thread_local std::string line;
  line.clear();
  format_lines(line, format, items);
  line.pop_back();
  if (line.find('\n') != std::string::npos) {
    fail("the format " + std::string(format.text()) + " wrote more than one line into a field of " +
         std::to_string(field.size()) + " columns");
  }
  if (line.size() > field.size()) {
    fail("the format " + std::string(format.text()) + " wrote a line of " + std::to_string(line.size()) +
         " columns into a field of " + std::to_string(field.size()) + " columns");
  }
  const auto rest = std::copy(line.begin(), line.end(), field.begin());
  std::fill(rest, field.end(), ' ');
}

void write_field(std::span<char> field, const FormatText& format, std::initializer_list<Item> items) {
  write_field(field, format, std::span<const Item>(items.begin(), items.size()));
}

}  // namespace obrantis
