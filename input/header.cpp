#include "input/header.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/quoting.h"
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

/// The UTF-8 byte-order mark that spreadsheet programs and Windows editors write.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

/// A failure of the PERIODS rule. A line that does not begin with PERIODS
/// meets the rule only because the word stands in it, which the user may not
/// have meant: the message says so.
[[noreturn]] void fail_periods(const Conversion& conv, const std::string& message) {
  std::string text = "the PERIODS directive " + message;
  if (!view(conv.line).starts_with("PERIODS")) {
    text += " (any header line holding the word PERIODS is read as the PERIODS directive)";
  }
  fail_at_line(conv.line_number, text);
}

/// Counts the periods, grows NPAR and clears the interval lengths and tallies.
void apply_periods(Conversion& conv) {
  std::int32_t nyrs = conv.nyrs;
  const auto piece = piece_after(conv.line, column_of(conv.line, '='));
  if (read_integer(piece, nyrs) == ValueRead::failed) {
    fail_periods(conv, "needs a whole number of periods after \"=\"");
  }
  if (nyrs > kMaxPeriods) {
    fail_periods(conv, "asks for " + std::to_string(nyrs) + " periods; at most " + std::to_string(kMaxPeriods) +
                           " periods are allowed");
  }
  const std::int64_t npar = std::int64_t{conv.npar} + 3 * std::int64_t{nyrs} - 3;
  if (3 * std::int64_t{nyrs} - 3 < std::numeric_limits<std::int32_t>::min() ||
      npar < std::numeric_limits<std::int32_t>::min() || npar > std::numeric_limits<std::int32_t>::max()) {
    fail_periods(conv, "gives " + std::to_string(nyrs) +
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

/// When the start period after column `open` ("(") is followed directly by
/// ")", which makes it unreadable, the advice to write a blank before it,
/// shown on the user's own directive; otherwise nothing.
std::string blank_before_parenthesis(const Line& line, int open) {
  const std::string_view text = view(line);
  const std::size_t digits = text.find_first_not_of(' ', open);
  const std::size_t close = text.find_first_not_of("0123456789", digits);
  if (digits == std::string_view::npos || close == digits || close == std::string_view::npos || text[close] != ')') {
    return "";
  }
  std::string fixed(text.substr(0, open));
  fixed += ' ';
  fixed += text.substr(digits, close - digits);
  fixed += " )";
  fixed += text.substr(close + 1);
  fixed.erase(fixed.find_last_not_of(' ') + 1);
  return "; write a blank before \")\": " + fixed;
}

/// Interval lengths from the start period on: the first after "=", each
/// further one after the next ",", up to period NYRS.
void apply_intervals(Conversion& conv) {
  std::int32_t k = 1;
  if (const int open = column_of(conv.line, '('); open > 0) {
    if (read_integer(piece_after(conv.line, open), k) == ValueRead::failed) {
      fail_at_line(conv.line_number, "the INTERVALS directive needs a whole number (the first period) after \"(\"" +
                                         blank_before_parenthesis(conv.line, open));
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
  if (starts_with(conv.line, "FORM")) {
    copy_from_column(conv.line, kLayoutFrom, conv.layout);
    conv.layout_line = conv.line_number;
  }
  if (starts_with(conv.line, "PRED")) read_marked_column(conv);
  if (view(conv.line).find("PERIODS") != std::string_view::npos) apply_periods(conv);
  if (starts_with(conv.line, "INTE")) apply_intervals(conv);
}

bool ends_header_at_once(const Line& line) { return static_cast<unsigned char>(line[0]) <= '9'; }

bool in_keyword_list(const Line& line) { return kKeywords.find(view(line).substr(0, 4)) != std::string_view::npos; }

/// The line in double quotes as it was echoed: trailing blanks dropped, at
/// most the echoed columns.
std::string quoted_line(const Line& line) {
  const std::string_view text = view(line).substr(0, kEchoWidth);
  return quoted(text.substr(0, text.find_last_not_of(' ') + 1));
}

/// The directive whose name `text` begins with, if any ("FORMAT").
std::string_view directive_named(std::string_view text) {
  constexpr std::string_view kNames[] = {"TITLE", "FORMAT", "PRED", "PERIODS", "INTERVALS", "FIRST", "NUMBER"};
  for (const auto name : kNames) {
    if (text.starts_with(name.substr(0, 4))) return name;
  }
  return {};
}

/// Why `line` ended the header rather than being read as a directive.
std::string why_not_a_directive(const Line& line) {
  const std::string_view text = view(line);
  const char first = text[0];
  if (first == '"' || first == '\'') {
    std::string why = std::string("begins with a quote (") + first + "), as a spreadsheet writes a cell that holds commas";
    const std::size_t inside = text.find_first_not_of("\"' ");
    const auto name = inside == std::string_view::npos ? std::string_view{} : directive_named(text.substr(inside));
    if (!name.empty()) why += ": without its quotes it is the " + std::string(name) + " directive";
    return why + "; save the header lines without quotes";
  }
  if (text.starts_with(kByteOrderMark)) {
    std::string why = "begins with a byte-order mark (the bytes EF BB BF)";
    const auto name = directive_named(text.substr(kByteOrderMark.size()));
    if (!name.empty()) why += " before the " + std::string(name) + " directive";
    return why + ", which belongs only at the very start of a file: joining files moves it inside; remove it";
  }
  if (text.find_first_not_of(' ') == std::string_view::npos) return "is blank, and a blank or empty line ends the header";
  if (ends_header_at_once(line)) {
    // Built by appending: a string put in front of another makes GCC 12 at
    // -O3 warn of an overlap that cannot happen.
    std::string why = "begins with ";
    if (first == ' ') {
      why += "a blank";
    } else if (first == '\t') {
      why += "a tab";
    } else if (first >= '0' && first <= '9') {
      why += "the digit ";
      why += first;
    } else {
      why += quoted(text.substr(0, 1));
    }
    return why + ", so it is the first capture record: a line that begins with a blank, a tab, a digit or one of "
                 "! \" # $ % & ' ( ) * + , - . / ends the header";
  }
  return "begins with " + quoted(text.substr(0, 4)) +
         ", which are not the first four letters of a directive (TITL, FORM, PRED, PERI, INTE, FIRS, NUMB), so "
         "it is the first capture record";
}

/// What every caller of the header stage needs once it ends.
bool finish(const Conversion& conv, bool record_in_hand) {
  if (conv.periods_seen) return record_in_hand;
  if (!record_in_hand) {
    if (conv.line_number == 0) fail("the input is empty: no PERIODS directive, so the number of periods is unknown");
    fail("the input ended after " + std::to_string(conv.line_number) +
         (conv.line_number == 1 ? " header line" : " header lines") +
         " without a PERIODS directive: the number of periods is unknown");
  }
  fail_at_line(conv.line_number, "this line ended the header before any PERIODS directive, so the number of "
                                 "periods is unknown: " + quoted_line(conv.line) + " " + why_not_a_directive(conv.line));
}

/// Skips a UTF-8 byte-order mark at the start of the input, which
/// spreadsheet programs and Windows editors write; refuses UTF-16 and UTF-32
/// text, whose every other byte is zero, before anything is echoed.
void skip_byte_order_mark(LineReader& in) {
  constexpr std::string_view kUtf32[] = {{"\x00\x00\xFE\xFF", 4}, {"\xFF\xFE\x00\x00", 4}};
  constexpr std::string_view kUtf16[] = {"\xFE\xFF", "\xFF\xFE"};
  const std::string_view start = in.peek(4);
  if (start.starts_with(kByteOrderMark)) {
    in.skip(kByteOrderMark.size());
    return;
  }
  const auto refuse = [&in](const char* encoding) {
    fail(in.source() + " is " + encoding +
         " text: save the capture-history file as plain text (ASCII or UTF-8) and convert it again");
  };
  for (const auto mark : kUtf32) {
    if (start.starts_with(mark)) refuse("UTF-32");
  }
  for (const auto mark : kUtf16) {
    if (start.starts_with(mark)) refuse("UTF-16");
  }
}

}  // namespace

bool read_header(Conversion& conv, LineReader& in, std::ostream& out) {
  skip_byte_order_mark(in);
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
