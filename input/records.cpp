#include "input/records.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

void add_release(Conversion& conv, int i, int s, int l, std::int32_t f) {
  std::int32_t& cell = conv.nu(i, s, l);
  if (cell > kMaxCount - f) [[unlikely]] fail_release(conv.line_number, f, i, s, l);
  cell += f;
}

void add_recapture(Conversion& conv, int s, int i, int j, std::int32_t f) {
  std::int32_t& cell = conv.r(s, i, j);
  if (cell > kMaxCount - f) [[unlikely]] fail_recapture(conv.line_number, f, s, i, j);
  cell += f;
}

/// Adds the record in hand (codes in cap, the frequency) to nu and r.
void tally(Conversion& conv, bool marked) {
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

  // The capture periods in increasing order, gathered without branching on
  // the codes, which are as random as the animals.
  std::array<int, kMaxPeriods> caught;
  int count = 0;
  const int periods = conv.nyrs;
  for (int i = 1; i <= periods; ++i) {
    const std::int32_t code = conv.cap(i);
    caught[count] = i;
    count += code > 0 ? 1 : 0;
    lost |= code == 2;
  }
  if (count == 0) return;

  // The first capture counts in the starting state, every recapture in the
  // marked state; only the last capture of a loss record goes to the lost column.
  int state = marked ? 1 : 0;
  int previous = caught[0];
  add_release(conv, previous, state, lost && count == 1, f);
  for (int k = 1; k < count; ++k) {
    const int i = caught[k];
    add_recapture(conv, state, previous, i, f);
    state = 1;
    add_release(conv, i, state, lost && k == count - 1, f);
    previous = i;
  }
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
  const RecordLayout layout(view(conv.layout));
  // With no periods the layout still delivers the frequency.
  const int codes = std::max(conv.nyrs, 0);
  std::array<std::int32_t, kMaxPeriods + 1> items{};
  const std::span<std::int32_t> due(items.data(), static_cast<std::size_t>(codes) + 1);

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
    tally(conv, marked);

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
