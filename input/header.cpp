#include "input/header.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "driver/failure.h"
#include "text/format_texts.h"
#include "text/format_writer.h"
#include "text/value_reader.h"

namespace obrantis {
namespace {

/// Every four-character start of a header line occurs somewhere in this text.
constexpr std::string_view kKeywords = "TITL INTE FORM FIRS PERI PRED NUMB";

constexpr int kTitleFrom = 7;   // TITLE and one separator fill columns 1-6
constexpr int kLayoutFrom = 8;  // FORMAT and one separator fill columns 1-7
constexpr int kEchoWidth = 70;

bool starts_with(const Line& line, std::string_view keyword) {
  return view(line).substr(0, 4) == keyword;
}

/// Column (1-based) of the first `c` in the line, 0 when there is none.
int column_of(const Line& line, char c) {
  const auto at = view(line).find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

/// Columns p+1 to 120; with p = 0 the whole line.
std::string_view piece_after(const Line& line, int p) { return view(line).substr(p); }

void upper_case(Line& line) {
  for (char& c : line) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

/// Columns `from` to 120 of the line, then blanks up to the text's width.
void copy_from_column(const Line& line, int from, Text& text) {
  text.fill(' ');
  std::copy(line.begin() + (from - 1), line.end(), text.begin());
}

void read_marked_column(Conversion& conv) {
  const auto piece = piece_after(conv.line, column_of(conv.line, '='));
  if (read_integer(piece, conv.marked_column) == ValueRead::failed) {
    fail_at_line(conv.line_number,
                 "the PRED directive needs a whole number (the column of the marked flag) after \"=\"");
  }
}

/// Counts the periods, grows NPAR and clears the interval lengths and tallies.
void apply_periods(Conversion& conv) {
  std::int32_t nyrs = conv.nyrs;
  const auto piece = piece_after(conv.line, column_of(conv.line, '='));
  if (read_integer(piece, nyrs) == ValueRead::failed) {
    fail_at_line(conv.line_number, "the PERIODS directive needs a whole number of periods after \"=\"");
  }
  if (nyrs > kMaxPeriods) {
    fail_at_line(conv.line_number, "the PERIODS directive asks for " + std::to_string(nyrs) +
                                       " periods; at most " + std::to_string(kMaxPeriods) +
                                       " periods are allowed");
  }
  const std::int64_t npar = std::int64_t{conv.npar} + 3 * std::int64_t{nyrs} - 3;
  if (3 * std::int64_t{nyrs} - 3 < std::numeric_limits<std::int32_t>::min() ||
      npar < std::numeric_limits<std::int32_t>::min() || npar > std::numeric_limits<std::int32_t>::max()) {
    fail_at_line(conv.line_number, "the PERIODS directive gives " + std::to_string(nyrs) +
                                       " periods, which makes the number of model parameters too large to hold");
  }
  conv.nyrs = nyrs;
  conv.npar = static_cast<std::int32_t>(npar);
  conv.periods_seen = true;
  for (int i = 1; i <= nyrs; ++i) {
    conv.xint(i) = 1.0F;
    conv.cap(i) = 0;
    for (int s = 0; s <= 1; ++s) {
      for (int l = 0; l <= 1; ++l) conv.nu(i, s, l) = 0;
    }
    for (int j = 1; j <= nyrs; ++j) {
      conv.r(0, i, j) = 0;
      conv.r(1, i, j) = 0;
    }
  }
  conv.xint(1) = -1.0F;
}

/// Interval lengths from the start period on: the first after "=", each
/// further one after the next ",", up to period NYRS.
void apply_intervals(Conversion& conv) {
  std::int32_t k = 1;
  if (const int open = column_of(conv.line, '('); open > 0) {
    if (read_integer(piece_after(conv.line, open), k) == ValueRead::failed) {
      fail_at_line(conv.line_number,
                   "the INTERVALS directive needs a whole number (the first period) after \"(\"");
    }
    if (k < 1 || k > kMaxPeriods) {
      fail_at_line(conv.line_number, "the INTERVALS directive starts at period " + std::to_string(k) +
                                         "; periods are numbered 1 to " + std::to_string(kMaxPeriods));
    }
  }
  int q = column_of(conv.line, '=');
  if (read_real(piece_after(conv.line, q), conv.xint(k)) == ValueRead::failed) {
    fail_at_line(conv.line_number, "the INTERVALS directive needs an interval length (a number) after \"=\"");
  }
  for (;;) {
    const auto comma = piece_after(conv.line, q).find(',');
    if (comma == std::string_view::npos) return;
    q += static_cast<int>(comma) + 1;
    if (++k > conv.nyrs) return;
    if (read_real(piece_after(conv.line, q), conv.xint(k)) == ValueRead::failed) {
      fail_at_line(conv.line_number, "the INTERVALS directive needs an interval length for period " +
                                         std::to_string(k) + " after the comma in column " +
                                         std::to_string(q));
    }
  }
}

void apply_directives(Conversion& conv) {
  if (starts_with(conv.line, "TITL")) copy_from_column(conv.line, kTitleFrom, conv.title);
  if (starts_with(conv.line, "FORM")) copy_from_column(conv.line, kLayoutFrom, conv.layout);
  if (starts_with(conv.line, "PRED")) read_marked_column(conv);
  if (view(conv.line).find("PERIODS") != std::string_view::npos) apply_periods(conv);
  if (starts_with(conv.line, "INTE")) apply_intervals(conv);
}

bool ends_header_at_once(const Line& line) { return static_cast<unsigned char>(line[0]) <= '9'; }

bool in_keyword_list(const Line& line) { return kKeywords.find(view(line).substr(0, 4)) != std::string_view::npos; }

/// What every caller of the header stage needs once it ends.
bool finish(const Conversion& conv, bool record_in_hand) {
  if (!conv.periods_seen) {
    fail("no PERIODS directive was found in the header: the number of periods is unknown");
  }
  return record_in_hand;
}

}  // namespace

bool read_header(Conversion& conv, LineReader& in, std::ostream& out) {
  for (;;) {
    if (!in.read(conv.line)) return finish(conv, false);
    conv.line_number = in.line_number();
    upper_case(conv.line);
    write_format(out, formats::kEcho, {"INPUT:", view(conv.line).substr(0, kEchoWidth)});
    if (ends_header_at_once(conv.line)) return finish(conv, true);
    apply_directives(conv);
    if (!in_keyword_list(conv.line)) return finish(conv, true);
  }
}

}  // namespace obrantis
