#include "input/records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "core/failure.h"
#include "input/code_columns.h"
#include "input/layout_report.h"
#include "input/record_layout.h"
#include "text/list_directed.h"

namespace obrantis {
namespace {

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

std::string state_name(int s) { return s == 1 ? "marked" : "unmarked"; }

[[noreturn]] void fail_count(long line, std::int32_t f, const std::string& count) {
  fail_at_line(line, "this record's frequency " + std::to_string(f) + " would take the count of " + count +
                         " above " + std::to_string(kMaxCount));
}

[[noreturn]] void fail_release(long line, std::int32_t f, int i, int s, int l) {
  fail_count(line, f, std::string(l == 1 ? "losses" : "releases") + " in period " + std::to_string(i) + " (" +
                          state_name(s) + ")");
}

[[noreturn]] void fail_recapture(long line, std::int32_t f, int s, int i, int j) {
  fail_count(line, f, "animals released in period " + std::to_string(i) + " (" + state_name(s) +
                          ") and next caught in period " + std::to_string(j));
}

/// Adds f to nu(i, s, l). When `checked`, a count that would pass kMaxCount is
/// a runtime failure naming the line in hand; the unchecked form is for
/// records that the caller knows cannot take any count that far. Periods are
/// unsigned here: they index the tables straight, with no widening.
template <bool checked>
void add_release(Conversion& conv, std::size_t i, std::size_t s, std::size_t l, std::int32_t f) {
  std::int32_t& cell = conv.nu_[i][s][l];
  if (checked && cell > kMaxCount - f) [[unlikely]] {
    fail_release(conv.line_number, f, static_cast<int>(i), static_cast<int>(s), static_cast<int>(l));
  }
  cell += f;
}

/// Adds f to r(s, i, j), checked as add_release is.
template <bool checked>
void add_recapture(Conversion& conv, std::size_t s, std::size_t i, std::size_t j, std::int32_t f) {
  std::int32_t& cell = conv.r_[s][i][j];
  if (checked && cell > kMaxCount - f) [[unlikely]] {
    fail_recapture(conv.line_number, f, static_cast<int>(s), static_cast<int>(i), static_cast<int>(j));
  }
  cell += f;
}

/// The periods of a record that hold a capture, bit i - 1 standing for
/// period i, and whether any of them holds a 2 (nonzero when one does).
struct Captures {
  std::uint64_t caught = 0;
  std::uint64_t twos = 0;
};

/// Writes `warning`, if any, on standard error, after what standard output holds so far.
void warn(std::ostream& out, std::ostream& err, const std::string& warning) {
  if (warning.empty()) return;
  flush_checked(out, "standard output");
  err << "obrantis: warning: " << warning << '\n';
}

/// Tallied records that may not say what their writer meant, noted as the
/// stage goes and told once it has ended normally: each kind once, with a
/// count and the first input line. Noting costs nothing on a record that
/// fits: the stage asks only when its columns or its values call for it.
class RecordNotes {
 public:
  RecordNotes(const RecordLayout& layout, int codes) {
    const FieldPlan* plan = layout.plan();
    if (plan == nullptr || plan->item_fields().size() <= static_cast<std::size_t>(codes)) return;
    fields_ = plan->item_fields();  // the plan lives in the layout, which outlives the notes
    codes_ = codes;
    for (int k = 0; k < codes; ++k) last_code_column_ = std::max(last_code_column_, fields_[static_cast<std::size_t>(k)].column);
  }

  /// Whether a line of `length` columns ends before the field of some code.
  bool cuts_codes(std::size_t length) const { return static_cast<std::int64_t>(length) < last_code_column_; }

  /// A record on input line `line`, of `length` columns, with codes read
  /// from past its end. A line with no column at all holds no record to cut.
  void short_record(long line, std::size_t length) {
    if (length == 0) return;
    if (short_.count++ > 0) return;
    short_.line = line;
    for (int k = 0; k < codes_; ++k) {
      if (fields_[static_cast<std::size_t>(k)].column > static_cast<std::int64_t>(length)) {
        short_.period = k + 1;
        break;
      }
    }
  }

  /// A record whose frequency reads 0: noted when its field, within the
  /// line's `length` columns, holds a digit.
  void zero_frequency(long line, const char* columns, std::size_t length) {
    const ItemField& field = fields_[static_cast<std::size_t>(codes_)];
    if (field.column > static_cast<std::int64_t>(length)) return;
    const auto from = static_cast<std::size_t>(field.column - 1);
    const auto to = std::min(length, static_cast<std::size_t>(std::min<std::int64_t>(field.column - 1 + field.width, kLineWidth)));
    for (std::size_t c = from; c < to; ++c) {
      if (columns[c] >= '0' && columns[c] <= '9') {
        if (zero_.count++ == 0) zero_.line = line;
        return;
      }
    }
  }

  /// A record on input line `line` whose codes of 2 stand in the periods of
  /// `twos` and those above 2 in `above`, the first of which is `code`.
  void codes(long line, std::uint64_t twos, std::uint64_t above, std::int32_t code) {
    if (twos != 0 && two_.count++ == 0) {
      two_.line = line;
      two_.period = std::countr_zero(twos) + 1;
    }
    if (above != 0 && above_.count++ == 0) {
      above_.line = line;
      above_.period = std::countr_zero(above) + 1;
      above_code_ = code;
    }
  }

  /// Writes a warning for each kind of record noted.
  void tell(std::ostream& out, std::ostream& err) const {
    if (short_.count > 0) {
      const bool one = short_.count == 1;
      warn(out, err, "input line " + std::to_string(short_.line) + ": " + count(short_.count) +
                         (one ? " ends before the fields of its codes" : " end before the fields of their codes") +
                         " (this line before the field of period " + std::to_string(short_.period) +
                         "): those codes were read from blanks as 0, not caught; check that the records were not cut");
    }
    if (zero_.count > 0) {
      const bool one = zero_.count == 1;
      warn(out, err, "input line " + std::to_string(zero_.line) + ": " + count(zero_.count) +
                         (one ? " holds a written 0 as its number" : " hold a written 0 as their number") +
                         " of animals, which counts as one animal; a record with no animals must be left out, so a "
                         "column of group counts cannot choose a group");
    }
    if (two_.count > 0 && above_.count > 0) {
      warn(out, err, "input line " + std::to_string(above_.line) + ", period " + std::to_string(above_.period) +
                         ": code " + std::to_string(above_code_) + " beside code 2 (first at input line " +
                         std::to_string(two_.line) + ", period " + std::to_string(two_.period) + "): " +
                         count(above_.count) + (above_.count == 1 ? " holds" : " hold") +
                         " codes above 2, which look like site or state codes; code 2 counts as a loss (not "
                         "released), so recode such codes to 1 first");
    }
  }

 private:
  using ItemField = FieldPlan::ItemField;
  struct Seen {
    long count = 0;
    long line = 0;
    int period = 0;
  };

  static std::string count(long records) {
    return std::to_string(records) + (records == 1 ? " record" : " records");
  }

  std::span<const ItemField> fields_;
  int codes_ = 0;
  // No line is shorter than this when there are no fields to look at.
  std::int64_t last_code_column_ = 0;
  Seen short_;
  Seen zero_;
  Seen two_;
  Seen above_;
  std::int32_t above_code_ = 0;
};

/// The captures among `codes`, the codes of a record in period order, of a
/// record on input line `line`; codes above 2 are noted in `notes`.
Captures find_captures(std::span<const std::int32_t> codes, long line, RecordNotes& notes) {
  Captures found;
  std::uint64_t above = 0;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    found.caught |= std::uint64_t{codes[k] > 0} << k;
    found.twos |= std::uint64_t{codes[k] == 2} << k;
    above |= std::uint64_t{codes[k] > 2} << k;
  }
  if ((found.twos | above) != 0) {
    notes.codes(line, found.twos, above, above != 0 ? codes[static_cast<std::size_t>(std::countr_zero(above))] : 0);
  }
  return found;
}

/// The columns that sweep_code_columns takes at once: every code of a record.
constexpr std::size_t kSweep = kCodeColumns;
static_assert(kMaxPeriods <= kSweep, "the codes fit one sweep");

/// Of the columns of a sweep, those of the codes, bit k for column k.
std::uint64_t sweep_mask(int codes) {
  const int n = std::clamp(codes, 0, static_cast<int>(kSweep));
  return n == static_cast<int>(kSweep) ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

/// The captures among the code columns of a record, `columns` being the
/// kSweep columns from the first code on, and whether each code can be read
/// at all (a digit or a blank): all from one look at the columns, of which
/// those of the codes are then picked out.
/// The twos among the codes are found later, of a record that decodes: the
/// sweep leaves in `twos` the codes of 2 and above.
[[gnu::always_inline]] inline Captures sweep_code_columns(const char* columns, std::uint64_t codes, bool& readable) {
  const CodeColumnBits bits = classify_code_columns(columns);
  readable = (bits.readable & codes) == codes;
  return {bits.caught & codes, bits.high & codes};
}

/// Tells the codes of 2 from those above 2 among `high`, the codes of 2 and
/// above that a sweep of `columns` found, for a record on input line `line`
/// that decodes; the codes above 2 are noted. Gives the twos. Such codes are
/// rare, so they are told apart one by one.
std::uint64_t sort_high_codes(const char* columns, std::uint64_t high, long line, RecordNotes& notes) {
  std::uint64_t twos = 0;
  std::uint64_t above = 0;
  for (std::uint64_t left = high; left != 0; left &= left - 1) {
    const auto k = static_cast<unsigned>(std::countr_zero(left));
    (columns[k] == '2' ? twos : above) |= std::uint64_t{1} << k;
  }
  notes.codes(line, twos, above, above != 0 ? columns[std::countr_zero(above)] - '0' : 0);
  return twos;
}

/// Decodes the records of a stage with its layout, compiled for their
/// number of items. Where the layout reads the codes from single columns,
/// those columns are looked at in the line itself: checked and searched for
/// captures in one sweep, never converted into cap one by one. So that cap
/// still holds the codes of the last record tallied when the stage ends,
/// that record's code columns are kept and read into cap then.
class RecordDecoder {
 public:
  RecordDecoder(Conversion& conv, std::span<std::int32_t> due, int codes)
      : conv_(conv), due_(due), codes_(codes), layout_(view(conv.layout), due.size()), notes_(layout_, codes) {
    if (layout_.plan() != nullptr) {
      code_columns_ = layout_.plan()->one_column_items(due.size() - 1);
      if (code_columns_) frequency_ = layout_.plan()->sole_field_after(due.size() - 1);
    }
    // The sweep and the frequency's word read past the line's end, where the
    // line reader's view allows it, but never past its record width; what
    // they read there is never looked at, as the codes and the frequency
    // must lie within the line.
    if (frequency_ && *code_columns_ + kSweep <= kLineWidth && frequency_->offset + 8 <= kLineWidth) {
      direct_width_ = std::max(*code_columns_ + static_cast<std::size_t>(codes_), frequency_->offset + frequency_->width);
    }
  }
  RecordDecoder(const RecordDecoder&) = delete;
  RecordDecoder& operator=(const RecordDecoder&) = delete;

  ~RecordDecoder() {
    if (!code_columns_ || !tallied_) return;
    read_one_column_fields(last_codes_.data(), due_.first(static_cast<std::size_t>(codes_)));
    std::copy_n(due_.begin(), codes_, conv_.capture.begin() + 1);
  }

  /// Decodes the record in `line`, the `length` columns from `line` on, when
  /// all it takes is the sweep of its codes and the one word of its
  /// frequency, both lying within those columns, and they read; the record
  /// is then about to be tallied. False otherwise, with nothing done: the
  /// record is to be decoded from the current line.
  bool decode_in_place(const char* line, std::size_t length) {
    if (length < direct_width_) return false;
    bool readable = false;
    const Captures found = sweep_code_columns(line + *code_columns_, sweep_, readable);
    if (!readable) return false;
    std::uint64_t word = 0;
    std::memcpy(&word, line + frequency_->offset, 8);
    const auto value = read_integer_word(word, frequency_->width, frequency_->blank);
    if (!value) return false;
    due_[static_cast<std::size_t>(codes_)] = *value;
    captures_ = found;
    if (found.twos != 0) [[unlikely]] {
      captures_.twos = sort_high_codes(line + *code_columns_, found.twos, conv_.line_number, notes_);
    }
    // The codes are kept, so that cap can be set from them when the stage ends.
    std::memcpy(last_codes_.data(), line + *code_columns_, kSweep);
    tallied_ = true;
    return true;
  }

  /// Decodes the current line into `due`; the codes may be left out there.
  /// A record that decodes is then about to be tallied.
  Decode decode() {
    if (!code_columns_) {
      const Decode outcome = layout_.decode(conv_.line, due_);
      if (outcome == Decode::decoded) {
        std::copy_n(due_.begin(), codes_, conv_.capture.begin() + 1);
        captures_ = find_captures(due_.first(static_cast<std::size_t>(codes_)), conv_.line_number, notes_);
      }
      return outcome;
    }
    // The sweep reads kSweep columns; where they would run past the line,
    // it reads a copy padded with blanks, past the codes, where it looks at
    // nothing.
    const char* columns = conv_.line.data() + *code_columns_;
    if (*code_columns_ + kSweep > kLineWidth) columns = copy_code_columns(padded_).data();
    bool readable = false;
    captures_ = sweep_code_columns(columns, sweep_, readable);
    if (!readable) return Decode::error;
    const Decode outcome = layout_.plan()->decode_from(conv_.line, due_, static_cast<std::size_t>(codes_));
    if (outcome == Decode::decoded) {
      if (captures_.twos != 0) [[unlikely]] {
        captures_.twos = sort_high_codes(columns, captures_.twos, conv_.line_number, notes_);
      }
      copy_code_columns(last_codes_);
      tallied_ = true;
    }
    return outcome;
  }

  const RecordLayout& layout() const { return layout_; }

  /// What the stage notices about the records decoded.
  RecordNotes& notes() { return notes_; }

  /// The captures of the record just decoded, in place or from the current line.
  const Captures& captures() const { return captures_; }

 private:
  using CodeColumns = std::array<char, kSweep>;

  /// The kSweep columns of the current line from the first code on into
  /// `to`, blanks past the line's end.
  CodeColumns& copy_code_columns(CodeColumns& to) const {
    const std::size_t from = std::min(*code_columns_, std::size_t{kLineWidth});
    const std::size_t on_line = std::min(kSweep, kLineWidth - from);
    std::memcpy(to.data(), conv_.line.data() + from, on_line);
    std::fill(to.begin() + static_cast<std::ptrdiff_t>(on_line), to.end(), ' ');
    return to;
  }

  Conversion& conv_;
  std::span<std::int32_t> due_;
  int codes_;
  RecordLayout layout_;
  RecordNotes notes_;
  std::optional<std::size_t> code_columns_;
  std::optional<FieldPlan::Field> frequency_;
  std::uint64_t sweep_ = sweep_mask(codes_);
  Captures captures_;
  // The columns a line must hold for decode_in_place; none holds them all
  // when the records cannot be read in place.
  std::size_t direct_width_ = std::numeric_limits<std::size_t>::max();
  CodeColumns last_codes_{};  // of the last record tallied
  CodeColumns padded_{};      // the sweep's columns where they would run past the line
  bool tallied_ = false;
};

/// The period of the earliest capture left in `caught`, which it then drops.
std::size_t take_first(std::uint64_t& caught) {
  const std::size_t period = static_cast<unsigned>(std::countr_zero(caught)) + 1u;
  caught &= caught - 1;
  return period;
}

/// Walks the captures in increasing order: the first counts in the starting
/// state, every recapture in the marked state; only the last capture of a
/// loss record goes to the lost column. The first leg and the last capture
/// are taken outside the loop, so the loop itself deals with neither the
/// starting state nor the lost column; the additions keep their order.
template <bool checked>
void walk(Conversion& conv, std::uint64_t caught, bool lost, bool marked, std::int32_t f) {
  const std::size_t start = marked ? 1 : 0;
  std::size_t previous = take_first(caught);
  if (caught == 0) {
    add_release<checked>(conv, previous, start, lost ? 1 : 0, f);
    return;
  }
  add_release<checked>(conv, previous, start, 0, f);
  std::size_t i = take_first(caught);
  add_recapture<checked>(conv, start, previous, i, f);
  previous = i;
  while (caught != 0) {
    add_release<checked>(conv, previous, 1, 0, f);
    i = take_first(caught);
    add_recapture<checked>(conv, 1, previous, i, f);
    previous = i;
  }
  add_release<checked>(conv, previous, 1, lost ? 1 : 0, f);
}

/// Adds the record in hand (its `captures`, the frequency) to nu and r.
/// `ceiling` is at least every count in nu and r, and is kept so.
[[gnu::always_inline]] inline void tally(Conversion& conv, const Captures& captures, bool marked, std::int64_t& ceiling) {
  std::int32_t f = conv.frequency;
  bool lost = false;
  if (f == 0) f = 1;
  if (f < 0) {
    if (f == std::numeric_limits<std::int32_t>::min()) {
      fail_at_line(conv.line_number, "the number of animals " + std::to_string(f) +
                                         " is out of range: a record holds at most " + std::to_string(kMaxCount));
    }
    lost = true;
    f = -f;
  }

  const std::uint64_t caught = captures.caught;
  if (caught == 0) return;
  // A code of 2 makes a loss record; a 2 is a capture.
  lost |= captures.twos != 0;
  // A record adds f at most once to any one count, so while the ceiling
  // stays f below the limit no addition can pass it; only near the limit is
  // every addition checked, in walk order, so the failure names the same
  // count as a check of every addition would.
  if (ceiling <= kMaxCount - f) {
    walk<false>(conv, caught, lost, marked, f);
  } else {
    walk<true>(conv, caught, lost, marked, f);
  }
  ceiling += f;
}

/// The largest count in nu and r as the record stage finds them.
std::int64_t largest_count(const Conversion& conv) {
  std::int32_t largest = 0;
  for (const auto& period : conv.nu_) {
    for (const auto& state : period) largest = std::max({largest, state[0], state[1]});
  }
  for (const auto& state : conv.r_) {
    for (const auto& period : state) largest = std::max(largest, *std::max_element(std::begin(period), std::end(period)));
  }
  return largest;
}

/// Whether the record `line`, of `length` columns, holds an M in the column
/// of the marked flag (PRED); only its first kLineWidth columns count.
bool holds_marked_flag(const Conversion& conv, const char* line, std::size_t length) {
  const std::int32_t c = conv.marked_column;
  return c >= 1 && c <= kLineWidth && static_cast<std::size_t>(c) <= length && line[c - 1] == 'M';
}

/// The three console lines of the format-error stop.
void write_format_error(const Conversion& conv, std::ostream& out) {
  write_list(out, {"format error:"});
  write_list(out, {"format=", view(conv.layout)});
  write_list(out, {"format error"});
}


}  // namespace

RecordStageEnd read_records(Conversion& conv, LineReader& in, bool record_in_hand, std::ostream& out,
                            std::ostream& err) {
  if (!record_in_hand) {
    conv.records_read = 0;
    return RecordStageEnd::tallied;
  }
  // With no periods the layout still delivers the frequency.
  const int codes = std::max(conv.nyrs, 0);
  std::array<std::int32_t, kMaxPeriods + 1> items{};
  const std::span<std::int32_t> due(items.data(), static_cast<std::size_t>(codes) + 1);
  RecordDecoder decoder(conv, due, codes);
  warn(out, err, extra_fields_warning(conv, decoder.layout()));
  RecordNotes& notes = decoder.notes();
  auto tallied = [&] {
    notes.tell(out, err);
    return RecordStageEnd::tallied;
  };

  std::int64_t ceiling = largest_count(conv);
  conv.records_read = 1;
  // The line in hand: where the reader left it, or the current line. A
  // record that the decoder reads in place is never copied into the current
  // line; any other is, and so is the line in hand whenever the stage ends.
  const char* line = conv.line.data();
  std::size_t length = in.last_length();
  bool in_current_line = true;
  static_assert(LineReader::kRecordWidth == kLineWidth, "a record line is the current line");
  auto hold_line = [&] {
    if (in_current_line) return;
    copy_record_line(conv.line.data(), line, length);
    in_current_line = true;
  };
  for (;;) {
    if (in_current_line || !decoder.decode_in_place(line, length)) {
      hold_line();
      switch (decoder.decode()) {
        case Decode::error:
          write_format_error(conv, out);
          return RecordStageEnd::format_error;
        case Decode::end:
          warn(out, err, end_outcome_warning(conv, decoder.layout()));
          return tallied();
        case Decode::decoded:
          break;
      }
      // A record read in place lies within its line; one read from the
      // current line may have been cut.
      if (notes.cuts_codes(length)) [[unlikely]] notes.short_record(conv.line_number, length);
    }
    // The line in hand still lies where it was; a copy in the current line
    // holds the same columns, and blanks past its end.
    conv.frequency = items[codes];
    const Captures& captures = decoder.captures();
    tally(conv, captures, holds_marked_flag(conv, line, length), ceiling);
    if (conv.frequency == 0) [[unlikely]] notes.zero_frequency(conv.line_number, line, length);

    // A refill of the reader's block can take the line in hand with it.
    if (in.may_refill()) hold_line();
    const char* next = nullptr;
    if (!in.read_view(next, length)) {
      hold_line();
      return tallied();
    }
    line = next;
    in_current_line = false;
    conv.line_number = in.line_number();
    if (conv.records_read == kMaxRecords) {
      hold_line();
      conv.records_read = kMaxRecords + 1;
      warn(out, err, "input line " + std::to_string(conv.line_number) + ": more than " + std::to_string(kMaxRecords) +
                    " capture records; this record and those after it were not tallied");
      return tallied();
    }
    ++conv.records_read;
  }
}

}  // namespace obrantis
