/*
 * Builds the text of the converter's input file and checks each piece that goes into it. Titles
 * are checked by check_title or built by made_title, and both refuse the word PERIODS that
 * holds_periods finds. Interval lengths, whether typed, worked out as doubles or listed with
 * commas, all pass through held_length, which reduces a decimal string to its shortest form or
 * gives empty to refuse it. write_input_file then writes the header lines, wraps the interval list
 * over several INTERVALS lines, and writes one fixed-width line per tallied history.
 */
#include "import/input_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/conversion.h"
#include "core/failure.h"
#include "core/float_chars.h"
#include "core/quoting.h"

namespace obrantis::import {
namespace {

// Searches case-insensitively anywhere in the text, so "Periods" inside a longer word also counts;
// only ASCII letters are folded.
bool holds_periods(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper.find("PERIODS") != std::string::npos;
}

/// `text` without the blanks around it.
std::string_view trimmed(std::string_view text) {
  // Only spaces are trimmed, not tabs; an empty or all-blank view gives an empty view.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// The shortest form of the decimal number `text` when the model script holds
/// it exactly (see kIntervalRange); empty otherwise.
std::string held_length(std::string_view text) {
  const auto dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Refuses any character but digits and one point (a second point lands in fraction and fails the
  // digit test), and refuses a lone point or empty text; "7." and ".5" pass.
  if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction)) return {};
  // When the whole part is all zeros, find_first_not_of gives npos, and clamping it to size
  // empties the part.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  // When the fraction is all zeros, find_last_not_of gives npos and npos+1 wraps to 0, so the
  // whole fraction goes; "001.2500" leaves whole "1" and fraction "25".
  fraction.remove_suffix(fraction.size() - (fraction.find_last_not_of('0') + 1));
  // Below 1024 floats lie at most 2^-14 apart, so the float nearest such a
  // number is within 0.000031 of it, short of the 0.00005 that would change
  // its fourth decimal: F8.4 writes the same digits back.
  if (whole.size() > 3 || fraction.size() > 4 || (whole.empty() && fraction.empty())) return {};
  // Reaching here means at most three whole digits and four decimals that are not both empty, so a
  // zero such as "0.0000" was refused above; an empty whole part is written as 0, so ".5" gives
  // "0.5".
  std::string held = whole.empty() ? "0" : std::string(whole);
  if (!fraction.empty()) {
    held += '.';
    held += fraction;
  }
  return held;
}

}  // namespace

void check_title(std::string_view title, std::string_view option) {
  const std::string name(option);
  // The limit is in bytes; characters are counted only for the message, as the bytes that are not
  // UTF-8 continuation bytes (10xxxxxx).
  if (title.size() > kMaxTitle) {
    // The converter keeps columns of bytes; a character outside ASCII takes two to four of them in UTF-8.
    const auto characters = static_cast<std::size_t>(std::count_if(
        title.begin(), title.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Equal counts mean a pure ASCII title, so the shorter message suffices; 58 "é" give 58
    // characters but 116 bytes and take the longer one.
    if (characters == title.size()) {
      fail(name + ": the title has " + std::to_string(characters) + " characters; the converter keeps " +
           std::to_string(kMaxTitle));
    }
    fail(name + ": the title has " + std::to_string(characters) + " characters, " + std::to_string(title.size()) +
         " bytes in UTF-8; the converter keeps " + std::to_string(kMaxTitle) + " bytes");
  }
  // Bytes from 0x80 up pass, so UTF-8 text is kept; only C0 controls and DEL are refused.
  for (const char c : title) {
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') fail(name + ": the title holds a control character");
  }
  if (holds_periods(title)) {
    fail(name + ": the title holds the word \"periods\", which makes the converter read the line as the PERIODS "
                "directive; write it another way (e.g. \"occasions\")");
  }
}

std::string made_title(std::string_view source, std::string_view choice) {
  // A source that is empty or holds PERIODS is replaced by the default before the choice is added.
  std::string title = source.empty() || holds_periods(source) ? "imported capture histories" : std::string(source);
  if (!choice.empty()) title += ", " + std::string(choice);
  // Rather than being cut, a title that grows too long or gains PERIODS from the choice falls back
  // entirely to the default.
  if (holds_periods(title) || title.size() > kMaxTitle) title = "imported capture histories";
  // Control characters become blanks instead of being refused, so the result meets all three rules
  // of check_title.
  std::replace_if(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7F'; }, ' ');
  return title;
}

std::string interval_length_text(std::string_view length) {
  // Trimmed before parsing, so " 1.50 " gives "1.5"; the message quotes the trimmed text.
  std::string held = held_length(trimmed(length));
  if (held.empty()) {
    fail("the interval length " + quoted(trimmed(length)) + ": the model script holds interval lengths " +
         std::string(kIntervalRange));
  }
  return held;
}

std::string interval_length_text(double length) {
  // Rounded as F8.4 rounds; a length too large for the buffer is far out of range anyway.
  std::array<char, 32> text{};
  // NaN, infinities, zero, negatives and values from 1e9 up skip formatting and get
  // value_too_large, which leads to the failure below.
  const auto [end, error] = std::isfinite(length) && length > 0 && length < 1e9
                                ? fixed_chars(text.data(), text.data() + text.size(), length, 4)
                                : std::to_chars_result{text.data(), std::errc::value_too_large};
  const std::string_view written(text.data(), static_cast<std::size_t>(end - text.data()));
  // held_length applies the same range and shortening as for typed lengths: 1.0/12 gives "0.0833",
  // and 0.00004999 writes "0.0000", which is refused as zero.
  std::string held = error == std::errc{} ? held_length(written) : std::string();
  if (held.empty()) {
    char value[32];
    // %.10g keeps the message short, e.g. 1234.5 rather than 1234.5000000000.
    std::snprintf(value, sizeof value, "%.10g", length);
    fail("the interval length " + std::string(value) + ": the model script holds interval lengths from 0.0001 to "
         "999.9999, written with four decimals");
  }
  return held;
}

std::vector<std::string> parse_intervals(std::string_view text, std::string_view option) {
  std::vector<std::string> values;
  std::size_t start = 0;
  // Using <= makes the text after the last comma, even empty, one more value: "1,1," fails on
  // interval 3, and empty text fails on interval 1.
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view value = trimmed(text.substr(start, comma - start));
    std::string held = held_length(value);
    if (held.empty()) {
      fail(std::string(option) + ": interval " + std::to_string(values.size() + 1) + " is " + quoted(value) +
           "; write each length as a number " + std::string(kIntervalRange) +
           ", the lengths the model script holds (e.g. 1 or 2.5), separated by commas");
    }
    values.push_back(std::move(held));
    // After the last value comma is text.size(), so start passes the end and the loop stops.
    start = comma + 1;
  }
  return values;
}

std::string write_input_file(std::string_view title, int periods, const std::vector<std::string>& intervals,
                             const std::vector<HistoryTally::Record>& records) {
  // The widest unsigned count sets the field; the extra column leaves room for a loss record's
  // minus sign, e.g. 12345 gives width 6 so "-12345" fits.
  std::int64_t widest = 0;
  for (const auto& record : records) widest = std::max(widest, record.animals);
  // The field holds the widest count, its minus sign included, and is 4 wide at least.
  const std::size_t width = std::max<std::size_t>(4, std::to_string(widest).size() + 1);

  std::string file;
  // An estimate only: header bytes plus each record's codes, blank, field and newline; interval
  // lines are not counted.
  file.reserve(64 + records.size() * (static_cast<std::size_t>(periods) + 2 + width));
  file += "TITLE ";
  file += title;
  // Each record is `periods` one-digit codes, one skipped column, then an integer field `width`
  // wide; 5 periods with width 4 give "(5I1,1X,I4)".
  file += "\nFORMAT (" + std::to_string(periods) + "I1,1X,I" + std::to_string(width) + ")\n";
  file += "PERIODS=" + std::to_string(periods) + "\n";
  if (!intervals.empty()) {
    std::string line = "INTERVALS=";
    bool line_has_values = false;
    for (std::size_t k = 0; k < intervals.size(); ++k) {
      // A line is broken only once it holds a value, so each line holds at least one value even if
      // that value alone passes kLineWidth.
      if (line_has_values && line.size() + 1 + intervals[k].size() > static_cast<std::size_t>(kLineWidth)) {
        file += line + "\n";
        // A continuation line names the 1-based index of its first interval, e.g. "INTERVALS( 12
        // )=" when the twelfth value did not fit.
        line = "INTERVALS( " + std::to_string(k + 1) + " )=";
        line_has_values = false;
      }
      if (line_has_values) line += ',';
      line += intervals[k];
      line_has_values = true;
    }
    file += line + "\n";
  }
  for (const auto& record : records) {
    file += history_text(record.caught, periods);
    file += ' ';
    // A loss record is written negated, and the blanks before it right-align it in the field.
    const std::string count = std::to_string(record.lost ? -record.animals : record.animals);
    file.append(width - count.size(), ' ');
    file += count;
    file += '\n';
  }
  return file;
}

}  // namespace obrantis::import
