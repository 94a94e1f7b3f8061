#include "import/input_writer.h"

#include <algorithm>
#include <charconv>

#include "core/conversion.h"
#include "core/failure.h"

namespace obrantis::import {
namespace {

bool holds_periods(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper.find("PERIODS") != std::string::npos;
}

bool is_decimal(std::string_view text) {
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return !(whole.empty() && fraction.empty()) && digits(whole) && digits(fraction);
}

}  // namespace

void check_title(std::string_view title) {
  if (title.size() > kMaxTitle) {
    fail("--title: the title has " + std::to_string(title.size()) + " characters; the converter keeps " +
         std::to_string(kMaxTitle));
  }
  for (const char c : title) {
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') fail("--title: the title holds a control character");
  }
  if (holds_periods(title)) {
    fail("--title: the title holds the word \"periods\", which makes the converter read the line as the PERIODS "
         "directive; write it another way (e.g. \"occasions\")");
  }
}

std::string made_title(std::string_view source, std::string_view choice) {
  std::string title = source.empty() || holds_periods(source) ? "imported capture histories" : std::string(source);
  if (!choice.empty()) title += ", " + std::string(choice);
  if (holds_periods(title) || title.size() > kMaxTitle) title = "imported capture histories";
  std::replace_if(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7F'; }, ' ');
  return title;
}

std::vector<std::string> parse_intervals(std::string_view text) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view value = text.substr(start, comma - start);
    const auto first = value.find_first_not_of(' ');
    value = first == std::string_view::npos ? std::string_view() : value.substr(first, value.find_last_not_of(' ') - first + 1);
    double length = 0;
    if (!is_decimal(value) ||
        std::from_chars(value.data(), value.data() + value.size(), length).ec != std::errc{} || !(length > 0)) {
      fail("--intervals: interval " + std::to_string(values.size() + 1) + " is \"" + std::string(value) +
           "\"; write each length as a number above 0 (e.g. 1 or 2.5), separated by commas");
    }
    values.emplace_back(value);
    start = comma + 1;
  }
  return values;
}

std::string write_input_file(std::string_view title, int periods, const std::vector<std::string>& intervals,
                             const std::vector<HistoryTally::Record>& records) {
  std::int64_t widest = 0;
  for (const auto& record : records) widest = std::max(widest, record.animals);
  // The field holds the widest count, its minus sign included, and is 4 wide at least.
  const std::size_t width = std::max<std::size_t>(4, std::to_string(widest).size() + 1);

  std::string file;
  file.reserve(64 + records.size() * (static_cast<std::size_t>(periods) + 2 + width));
  file += "TITLE ";
  file += title;
  file += "\nFORMAT (" + std::to_string(periods) + "I1,1X,I" + std::to_string(width) + ")\n";
  file += "PERIODS=" + std::to_string(periods) + "\n";
  if (!intervals.empty()) {
    std::string line = "INTERVALS=";
    bool line_has_values = false;
    for (std::size_t k = 0; k < intervals.size(); ++k) {
      if (line_has_values && line.size() + 1 + intervals[k].size() > static_cast<std::size_t>(kLineWidth)) {
        file += line + "\n";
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
    const std::string count = std::to_string(record.lost ? -record.animals : record.animals);
    file.append(width - count.size(), ' ');
    file += count;
    file += '\n';
  }
  return file;
}

}  // namespace obrantis::import
