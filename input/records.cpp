#include "input/records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <string>

#include "driver/failure.h"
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
/// records that the caller knows cannot take any count that far.
template <bool checked>
void add_release(Conversion& conv, int i, int s, int l, std::int32_t f) {
  std::int32_t& cell = conv.nu(i, s, l);
  if (checked && cell > kMaxCount - f) [[unlikely]] fail_release(conv.line_number, f, i, s, l);
  cell += f;
}

/// Adds f to r(s, i, j), checked as add_release is.
template <bool checked>
void add_recapture(Conversion& conv, int s, int i, int j, std::int32_t f) {
  std::int32_t& cell = conv.r(s, i, j);
  if (checked && cell > kMaxCount - f) [[unlikely]] fail_recapture(conv.line_number, f, s, i, j);
  cell += f;
}

/// The capture periods of the record in hand, bit i - 1 standing for period i.
std::uint64_t find_captures(const Conversion& conv) {
  static_assert(std::endian::native == std::endian::little, "flag bytes are read as words");
  // One flag byte per period, in a loop without branches that the compiler
  // turns into vector instructions: the codes are as random as the animals.
  // It runs over all periods, a count the compiler can plan for, so there is
  // no loop tail; what lies past NYRS is masked off below.
  std::array<std::uint8_t, 64> flags{};
  for (int i = 1; i <= kMaxPeriods; ++i) flags[i - 1] = conv.cap(i) > 0 ? 1 : 0;
  // Eight flags at a time become eight bits. The multiplication moves byte j
  // (0 or 1) of `eight` onto bit 56 + j; every other pair of a byte and a
  // term of the multiplier lands on a bit of its own outside the top byte, so
  // nothing carries into it.
  std::uint64_t caught = 0;
  for (std::size_t k = 0; k < flags.size() / 8; ++k) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, flags.data() + 8 * k, 8);
    caught |= (eight * 0x0102040810204080u >> 56) << (8 * k);
  }
  return caught & ((std::uint64_t{1} << std::max(conv.nyrs, 0)) - 1);
}

/// The period of the earliest capture left in `caught`, which it then drops.
int take_first(std::uint64_t& caught) {
  const int period = std::countr_zero(caught) + 1;
  caught &= caught - 1;
  return period;
}

/// Walks the captures in increasing order: the first counts in the starting
/// state, every recapture in the marked state; only the last capture of a
/// loss record goes to the lost column. A code of 2 anywhere makes a loss
/// record; it is looked for at the captures only, since a 2 is one. The
/// first leg and the last capture are taken outside the loop, so the loop
/// itself deals with neither the starting state nor the lost column; the
/// additions keep their order.
template <bool checked>
void walk(Conversion& conv, std::uint64_t caught, bool lost, bool marked, std::int32_t f) {
  const int start = marked ? 1 : 0;
  int previous = take_first(caught);
  lost |= conv.cap(previous) == 2;
  if (caught == 0) {
    add_release<checked>(conv, previous, start, lost ? 1 : 0, f);
    return;
  }
  add_release<checked>(conv, previous, start, 0, f);
  int i = take_first(caught);
  lost |= conv.cap(i) == 2;
  add_recapture<checked>(conv, start, previous, i, f);
  previous = i;
  while (caught != 0) {
    add_release<checked>(conv, previous, 1, 0, f);
    i = take_first(caught);
    lost |= conv.cap(i) == 2;
    add_recapture<checked>(conv, 1, previous, i, f);
    previous = i;
  }
  add_release<checked>(conv, previous, 1, lost ? 1 : 0, f);
}

/// Adds the record in hand (codes in cap, the frequency) to nu and r.
/// `ceiling` is at least every count in nu and r, and is kept so.
void tally(Conversion& conv, bool marked, std::int64_t& ceiling) {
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

  const std::uint64_t caught = find_captures(conv);
  if (caught == 0) return;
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

bool holds_marked_flag(const Conversion& conv) {
  const std::int32_t c = conv.marked_column;
  return c >= 1 && c <= kLineWidth && conv.line[c - 1] == 'M';
}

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
  const RecordLayout layout(view(conv.layout), due.size());

  std::int64_t ceiling = largest_count(conv);
  conv.records_read = 1;
  for (;;) {
    const bool marked = holds_marked_flag(conv);
    switch (layout.decode(conv.line, due)) {
      case Decode::error:
        write_format_error(conv, out);
        return RecordStageEnd::format_error;
      case Decode::end:
        return RecordStageEnd::tallied;
      case Decode::decoded:
        break;
    }
    std::copy_n(items.begin(), codes, conv.capture.begin() + 1);
    conv.frequency = items[codes];
    tally(conv, marked, ceiling);

    if (!in.read(conv.line)) return RecordStageEnd::tallied;
    conv.line_number = in.line_number();
    if (conv.records_read == kMaxRecords) {
      conv.records_read = kMaxRecords + 1;
      err << "obrantis: warning: input line " << conv.line_number << ": more than " << kMaxRecords
          << " capture records; this record and those after it were not tallied\n";
      return RecordStageEnd::tallied;
    }
    ++conv.records_read;
  }
}

}  // namespace obrantis
