#include "input/layout_program.h"

#include "input/layout_scanner.h"

namespace obrantis {
namespace {

/// What kind of format item was just read, for the comma rules.
enum class Item : std::uint8_t {
  none,             ///< nothing yet in the current list
  other,
  slash,
  colon,
  scale,            ///< kP
  after_scale,      ///< F, E, EN, ES, D or G without a repeat count
  group,
};

/// Whether the comma between two items may be left out.
bool separable(Item before, Item after) {
  return before == Item::slash || before == Item::colon || after == Item::slash ||
         after == Item::colon || (before == Item::scale && after == Item::after_scale);
}

/// How much of w.d and Ee a data edit descriptor takes.
enum class Part : std::uint8_t { none, optional, required };
struct Shape {
  Part width;
  Part digits;    ///< .m or .d
  bool exponent;  ///< Ee may follow .d
};

LayoutOp step_of(LayoutStep kind) {
  LayoutOp op;
  op.step = kind;
  return op;
}

LayoutOp move(ColumnMap map) {
  LayoutOp op;
  op.map = map;
  return op;
}

/// One left parenthesis not yet matched.
struct OpenGroup {
  std::size_t open;    ///< index of its open step
  std::int32_t count;  ///< its repeat count
  bool data;           ///< holds a data edit descriptor
};

class Parser {
 public:
  explicit Parser(std::string_view text) : scan_(text) {}

  /// Parses the whole layout; false, with error() saying why, when it is malformed.
  bool parse() {
    if (scan_.peek() != '(') return unexpected(scan_.peek(), LayoutFault::no_opening);
    scan_.next();
    groups_.push_back({0, 1, false});
    Item before = Item::none;
    bool comma = false;
    while (!groups_.empty()) {
      const std::size_t at = scan_.column();
      const char c = scan_.peek();
      if (c == '\0') return fault(LayoutFault::unclosed, scan_.end_column());
      if (c == ')') {
        if (comma) return fault(LayoutFault::misplaced_comma, comma_at_);
        if (before == Item::none) return fault(LayoutFault::empty_group, at);
        scan_.next();
        close_group();
        if (groups_.empty() && !data_) return fault(LayoutFault::no_field, at);
        before = Item::group;
        comma = false;
      } else if (c == ',') {
        if (before == Item::none || comma) return fault(LayoutFault::misplaced_comma, at);
        scan_.next();
        comma = true;
        comma_at_ = at;
      } else {
        Item kind = Item::other;
        if (!item(kind)) return false;
        if (before != Item::none && !comma && !separable(before, kind)) {
          return fault(LayoutFault::missing_comma, at);
        }
        before = kind == Item::group ? Item::none : kind;
        comma = false;
      }
    }
    return true;
  }

  LayoutProgram& program() { return ops_; }
  const LayoutError& error() const { return error_; }

 private:
  /// Records why the parse fails, at column `at` of the text; always false.
  bool fault(LayoutFault why, std::size_t at) {
    error_ = {at, why};
    return false;
  }

  /// The fault for a character that cannot stand where it does (the text's
  /// end included): `why`, unless it is a tab.
  bool unexpected(char c, LayoutFault why) {
    const std::size_t at = scan_.column();
    if (c == '\t') return fault(LayoutFault::tab, at);
    return fault(why, c == '\0' ? scan_.end_column() : at);
  }

  /// Reads a number of 1 or more that must stand here: a width, a count or a column.
  bool required_number(std::int32_t& value) {
    const std::size_t at = scan_.column();
    if (!scan_.at_digit()) return unexpected(scan_.peek(), LayoutFault::missing_number);
    const auto n = scan_.number();
    if (!n) return fault(LayoutFault::too_large, at);
    if (*n == 0) return fault(LayoutFault::zero, at);
    value = *n;
    return true;
  }

  /// Reads the digits of .m, .d or Ee, which may be 0.
  bool digits() {
    const std::size_t at = scan_.column();
    if (!scan_.at_digit()) return unexpected(scan_.peek(), LayoutFault::missing_number);
    return scan_.number() ? true : fault(LayoutFault::too_large, at);
  }

  /// Reads one format item after its separator; false when it is malformed.
  bool item(Item& kind) {
    const std::size_t start = scan_.column();
    bool sign = false;
    if (scan_.peek() == '+' || scan_.peek() == '-') {
      scan_.next();
      sign = true;
      if (!scan_.at_digit()) return fault(LayoutFault::misplaced_sign, start);
    }
    std::optional<std::int32_t> count;
    if (scan_.at_digit()) {
      count = scan_.number();
      if (!count) return fault(LayoutFault::too_large, start);
    }
    letter_at_ = scan_.column();
    const char letter = scan_.peek();
    if (letter == '\0' || letter == '\t') return unexpected(letter, LayoutFault::unclosed);
    scan_.next();
    if (sign && letter != 'P') return fault(LayoutFault::misplaced_sign, start);
    if (letter == 'P') {
      kind = Item::scale;
      return count.has_value() || fault(LayoutFault::missing_number, letter_at_);
    }
    if (count == 0) return fault(LayoutFault::zero, start);
    const std::int32_t repeat = count.value_or(1);
    const auto no_count = [&] { return !count || fault(LayoutFault::misplaced_count, start); };
    switch (letter) {
      case '(':
        kind = Item::group;
        return open_group(repeat) || fault(LayoutFault::too_deep, letter_at_);
      case '/':
        kind = Item::slash;
        emit_control(step_of(LayoutStep::next_record));
        return true;
      case ':':
        kind = Item::colon;
        return no_count();
      case 'X':
        emit_control(move(ColumnMap::right(repeat)));
        return true;
      case 'T':
        return no_count() && position();
      case 'S':
        if (scan_.peek() == 'P' || scan_.peek() == 'S') scan_.next();
        return no_count();
      case 'B':
        if (scan_.peek() == 'N' || scan_.peek() == 'Z') {
          const bool zero = scan_.next() == 'Z';
          LayoutOp mode;
          mode.blank = zero ? BlankMode::zero : BlankMode::null;
          emit_control(mode);
          return no_count();
        }
        return field(repeat, false, {Part::required, Part::optional, false});
      case 'I':
        return field(repeat, true, {Part::required, Part::optional, false});
      case 'G':
        if (!count) kind = Item::after_scale;
        return field(repeat, true, {Part::required, Part::optional, true});
      case 'A':
        return field(repeat, false, {Part::optional, Part::none, false});
      case 'L':
        return field(repeat, false, {Part::required, Part::none, false});
      case 'O':
      case 'Z':
        return field(repeat, false, {Part::required, Part::optional, false});
      case 'F':
      case 'D':
        if (!count) kind = Item::after_scale;
        return field(repeat, false, {Part::required, Part::required, false});
      case 'E':
        if (scan_.peek() == 'N' || scan_.peek() == 'S') scan_.next();
        if (!count) kind = Item::after_scale;
        return field(repeat, false, {Part::required, Part::required, true});
      case '\'':
      case '"':
      case 'H':
        return fault(LayoutFault::quoted_text, letter == 'H' ? start : letter_at_);
      default:
        return fault(LayoutFault::unknown_descriptor, letter_at_);
    }
  }

  /// The rest of Tc, TLn or TRn, after the T.
  bool position() {
    const char way = scan_.peek();
    if (way == 'L' || way == 'R') scan_.next();
    std::int32_t n = 0;
    if (!required_number(n)) return false;
    if (way == 'L') {
      emit_control(move(ColumnMap::left(n)));
    } else if (way == 'R') {
      emit_control(move(ColumnMap::right(n)));
    } else {
      emit_control(move(ColumnMap::to(n)));
    }
    return true;
  }

  /// The rest of a data edit descriptor, after its letters.
  bool field(std::int32_t repeat, bool integer, Shape shape) {
    std::int32_t width = 1;
    if ((shape.width == Part::required || scan_.at_digit()) && !required_number(width)) return false;
    bool point = false;
    if (shape.digits != Part::none && scan_.peek() == '.') {
      scan_.next();
      if (!digits()) return false;
      point = true;
    }
    if (shape.digits == Part::required && !point) return unexpected(scan_.peek(), LayoutFault::missing_number);
    if (shape.exponent && point && scan_.peek() == 'E') {
      scan_.next();
      if (!digits()) return false;
    }
    LayoutOp op = step_of(LayoutStep::field);
    op.integer = integer;
    op.count = repeat;
    op.width = width;
    op.source_column = static_cast<std::uint16_t>(letter_at_);
    ops_.push_back(op);
    groups_.back().data = true;
    data_ = true;
    return true;
  }

  bool open_group(std::int32_t repeat) {
    if (groups_.size() > kMaxGroupDepth) return false;
    groups_.push_back({ops_.size(), repeat, false});
    LayoutOp op = step_of(LayoutStep::open);
    op.count = repeat;
    ops_.push_back(op);
    return true;
  }

  /// Ends the innermost group. A group without a data edit descriptor holds
  /// at most one control step by now; it is replaced by that step repeated.
  /// A group of a single field is replaced by the field repeated.
  void close_group() {
    const OpenGroup group = groups_.back();
    groups_.pop_back();
    if (groups_.empty()) return;
    if (group.data) {
      groups_.back().data = true;
      if (ops_.size() == group.open + 2 && ops_.back().step == LayoutStep::field) {
        LayoutOp field = ops_.back();
        field.count = field.count > kMaxFieldRepeat / group.count ? kMaxFieldRepeat
                                                                  : field.count * group.count;
        ops_.resize(group.open);
        ops_.push_back(field);
        return;
      }
      LayoutOp close = step_of(LayoutStep::close);
      close.open = static_cast<std::uint32_t>(group.open);
      ops_.push_back(close);
      return;
    }
    LayoutOp body = ops_.size() > group.open + 1 ? ops_.back() : LayoutOp{};
    ops_.resize(group.open);
    body.map = body.map.repeated(group.count);
    emit_control(body);
  }

  /// Appends a control step, merged into the control step before it.
  void emit_control(const LayoutOp& op) {
    if (ops_.empty() || (ops_.back().step != LayoutStep::position &&
                         ops_.back().step != LayoutStep::next_record)) {
      ops_.push_back(op);
      return;
    }
    LayoutOp& last = ops_.back();
    if (last.step == LayoutStep::next_record) return;
    if (op.step == LayoutStep::next_record) {
      last = op;
      return;
    }
    last.map = last.map.then(op.map);
    if (op.blank) last.blank = op.blank;
  }

  LayoutScanner scan_;
  LayoutProgram ops_;
  std::vector<OpenGroup> groups_;
  bool data_ = false;
  std::size_t letter_at_ = 0;  // column of the current item's letter
  std::size_t comma_at_ = 0;   // column of the last comma
  LayoutError error_;
};

}  // namespace

std::optional<LayoutProgram> parse_layout(std::string_view text) {
  Parser parser(text);
  if (!parser.parse()) return std::nullopt;
  return std::move(parser.program());
}

LayoutError find_layout_error(std::string_view text) {
  Parser parser(text);
  return parser.parse() ? LayoutError{} : parser.error();
}

std::string_view describe(LayoutFault fault) {
  switch (fault) {
    case LayoutFault::none:
      return "it can be read";
    case LayoutFault::no_opening:
      return "a layout begins with \"(\"";
    case LayoutFault::unclosed:
      return "a \")\" is missing";
    case LayoutFault::empty_group:
      return "nothing stands between \"(\" and \")\"";
    case LayoutFault::misplaced_comma:
      return "this comma has no item on one side of it";
    case LayoutFault::missing_comma:
      return "a comma is missing before this item";
    case LayoutFault::quoted_text:
      return "quoted text and nH write text; they cannot read a record";
    case LayoutFault::tab:
      return "a tab; only blanks may stand between the items of a layout";
    case LayoutFault::unknown_descriptor:
      return "no descriptor begins with this character";
    case LayoutFault::missing_number:
      return "a width, count or column is missing here, as the 4 in I4 or the 10 in T10";
    case LayoutFault::zero:
      return "a repeat count, width or column of 0";
    case LayoutFault::too_large:
      return "the number is too large (at most 2147483647)";
    case LayoutFault::misplaced_count:
      return "no repeat count may stand before T, TL, TR, BN, BZ, S, SP, SS or \":\"";
    case LayoutFault::misplaced_sign:
      return "a sign may stand only before the scale factor of kP";
    case LayoutFault::too_deep:
      return "the groups are nested too deeply";
    case LayoutFault::no_field:
      return "the layout holds no field (I or G) to read the codes and the frequency";
  }
  return "";
}

FieldsPerPass integer_fields_per_pass(const LayoutProgram& program) {
  // One running total per open group, for its current pass: a group that
  // closes adds its total times its repeat count to the group around it; at
  // a slash every open group is in its first pass, so their totals count once.
  const auto add = [](std::int64_t a, std::int64_t b) { return a > kMaxFieldRepeat - b ? kMaxFieldRepeat : a + b; };
  const auto times = [](std::int64_t a, std::int64_t b) {
    return b != 0 && a > kMaxFieldRepeat / b ? kMaxFieldRepeat : a * b;
  };
  std::vector<std::int64_t> totals{0};
  std::vector<std::int64_t> counts{1};
  for (const LayoutOp& op : program) {
    switch (op.step) {
      case LayoutStep::position:
        break;
      case LayoutStep::field:
        if (op.integer) totals.back() = add(totals.back(), op.count);
        break;
      case LayoutStep::open:
        totals.push_back(0);
        counts.push_back(op.count);
        break;
      case LayoutStep::close: {
        const std::int64_t group = times(totals.back(), counts.back());
        totals.pop_back();
        counts.pop_back();
        totals.back() = add(totals.back(), group);
        break;
      }
      case LayoutStep::next_record: {
        std::int64_t sum = 0;
        for (const std::int64_t total : totals) sum = add(sum, total);
        return {sum, true};
      }
    }
  }
  return {totals.front(), false};
}

}  // namespace obrantis
