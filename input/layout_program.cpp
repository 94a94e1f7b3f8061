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

  std::optional<LayoutProgram> parse() {
    if (scan_.next() != '(') return std::nullopt;
    groups_.push_back({0, 1, false});
    Item before = Item::none;
    bool comma = false;
    while (!groups_.empty()) {
      const char c = scan_.peek();
      if (c == ')') {
        if (before == Item::none || comma) return std::nullopt;
        scan_.next();
        close_group();
        before = Item::group;
        comma = false;
      } else if (c == ',') {
        if (before == Item::none || comma) return std::nullopt;
        scan_.next();
        comma = true;
      } else {
        Item kind = Item::other;
        if (!item(kind)) return std::nullopt;
        if (before != Item::none && !comma && !separable(before, kind)) return std::nullopt;
        before = kind == Item::group ? Item::none : kind;
        comma = false;
      }
    }
    if (!data_) return std::nullopt;
    return std::move(ops_);
  }

 private:
  /// Reads one format item after its separator; false when it is malformed.
  bool item(Item& kind) {
    bool sign = false;
    if (scan_.peek() == '+' || scan_.peek() == '-') {
      scan_.next();
      sign = true;
      if (!scan_.at_digit()) return false;
    }
    std::optional<std::int32_t> count;
    if (scan_.at_digit()) {
      count = scan_.number();
      if (!count) return false;
    }
    const char letter = scan_.next();
    if (sign && letter != 'P') return false;
    if (letter == 'P') {
      kind = Item::scale;
      return count.has_value();
    }
    if (count == 0) return false;
    const std::int32_t repeat = count.value_or(1);
    switch (letter) {
      case '(':
        kind = Item::group;
        return open_group(repeat);
      case '/':
        kind = Item::slash;
        emit_control(step_of(LayoutStep::next_record));
        return true;
      case ':':
        kind = Item::colon;
        return !count;
      case 'X':
        emit_control(move(ColumnMap::right(repeat)));
        return true;
      case 'T':
        return !count && position();
      case 'S':
        if (scan_.peek() == 'P' || scan_.peek() == 'S') scan_.next();
        return !count;
      case 'B':
        if (scan_.peek() == 'N' || scan_.peek() == 'Z') {
          const bool zero = scan_.next() == 'Z';
          LayoutOp mode;
          mode.blank = zero ? BlankMode::zero : BlankMode::null;
          emit_control(mode);
          return !count;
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
      default:
        return false;
    }
  }

  /// The rest of Tc, TLn or TRn, after the T.
  bool position() {
    const char way = scan_.peek();
    if (way == 'L' || way == 'R') scan_.next();
    const auto n = scan_.number();
    if (!n || *n == 0) return false;
    if (way == 'L') {
      emit_control(move(ColumnMap::left(*n)));
    } else if (way == 'R') {
      emit_control(move(ColumnMap::right(*n)));
    } else {
      emit_control(move(ColumnMap::to(*n)));
    }
    return true;
  }

  /// The rest of a data edit descriptor, after its letters.
  bool field(std::int32_t repeat, bool integer, Shape shape) {
    std::int32_t width = 1;
    if (shape.width == Part::required || scan_.at_digit()) {
      const auto w = scan_.number();
      if (!w || *w == 0) return false;
      width = *w;
    }
    bool digits = false;
    if (shape.digits != Part::none && scan_.peek() == '.') {
      scan_.next();
      if (!scan_.number()) return false;
      digits = true;
    }
    if (shape.digits == Part::required && !digits) return false;
    if (shape.exponent && digits && scan_.peek() == 'E') {
      scan_.next();
      if (!scan_.number()) return false;
    }
    LayoutOp op = step_of(LayoutStep::field);
    op.integer = integer;
    op.count = repeat;
    op.width = width;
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
};

}  // namespace

std::optional<LayoutProgram> parse_layout(std::string_view text) {
  return Parser(text).parse();
}

}  // namespace obrantis
