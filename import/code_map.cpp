#include "import/code_map.h"

#include <charconv>

#include "core/failure.h"
#include "core/quoting.h"

namespace obrantis::import {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool read_number(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

[[noreturn]] void fail_map(std::string_view entry, const std::string& why) {
  fail("--codes: the entry \"" + std::string(entry) + "\" " + why +
       " (write CODE=VALUE or FIRST-LAST=VALUE with VALUE 0, 1 or lost, entries separated by commas, "
       "e.g. 0=0,1=1,2=lost,3-9=1)");
}

}  // namespace

std::string_view meaning(Code code) {
  switch (code) {
    case Code::not_caught: return "not caught";
    case Code::caught: return "caught";
    case Code::lost: return "caught and lost";
    case Code::unknown: break;
  }
  return "not read";
}

std::string shown_code(std::string_view code) { return shown(code, true); }

std::string with_commas(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  if (n < 0) text += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

CodeMap::CodeMap() {
  table_['0'] = Code::not_caught;
  table_['1'] = Code::caught;
}

CodeMap CodeMap::parse(std::string_view text) {
  CodeMap map;
  map.given_ = true;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view entry = trimmed(text.substr(start, comma - start));
    start = comma + 1;
    if (entry.empty()) fail_map(entry, "is empty");
    const auto equals = entry.rfind('=');
    if (equals == std::string_view::npos) fail_map(entry, "has no \"=\"");
    const std::string_view key = trimmed(entry.substr(0, equals));
    const std::string_view value = trimmed(entry.substr(equals + 1));
    Code code;
    if (value == "0") {
      code = Code::not_caught;
    } else if (value == "1") {
      code = Code::caught;
    } else if (value == "lost") {
      code = Code::lost;
    } else {
      fail_map(entry, "reads its code as \"" + std::string(value) + "\", which is neither 0, 1 nor lost");
    }
    if (key.empty()) fail_map(entry, "names no code");
    // A range: FIRST-LAST with a dash that is not a leading minus sign.
    const auto dash = key.find('-', 1);
    long long low = 0;
    long long high = 0;
    if (dash != std::string_view::npos && dash + 1 < key.size()) {
      const std::string_view first = key.substr(0, dash);
      const std::string_view last = key.substr(dash + 1);
      if (read_number(first, low) && read_number(last, high)) {
        if (low > high) fail_map(entry, "is a range whose first code comes after its last");
        map.ranges_.push_back({low, high, code});
        for (long long d = std::max(low, 0LL); d <= std::min(high, 9LL); ++d) map.table_['0' + d] = code;
        continue;
      }
      if (first.size() == 1 && last.size() == 1) {
        const auto a = static_cast<unsigned char>(first[0]);
        const auto b = static_cast<unsigned char>(last[0]);
        if (a > b) fail_map(entry, "is a range whose first code comes after its last");
        for (unsigned c = a; c <= b; ++c) map.table_[c] = code;
        continue;
      }
      fail_map(entry, "is neither a code nor a range of numbers or of single characters");
    }
    if (key.size() == 1) {
      map.table_[static_cast<unsigned char>(key[0])] = code;
    } else {
      map.words_[std::string(key)] = code;
    }
  }
  return map;
}

Code CodeMap::of(std::string_view code) const {
  if (code.size() == 1) return table_[static_cast<unsigned char>(code[0])];
  if (const auto word = words_.find(code); word != words_.end()) return word->second;
  long long number = 0;
  if (read_number(code, number)) {
    // The last entry that holds a number decides, as the entries are read in order.
    for (auto range = ranges_.rbegin(); range != ranges_.rend(); ++range) {
      if (number >= range->low && number <= range->high) return range->code;
    }
  }
  return Code::unknown;
}

void CodeCounter::count(std::string_view code) {
  if (code.size() == 1) {
    count(static_cast<unsigned char>(code[0]));
    return;
  }
  auto word = words_.find(code);
  if (word == words_.end()) word = words_.emplace(std::string(code), 0).first;
  ++word->second;
}

void CodeCounter::unknown(std::string_view code, long line, std::size_t column, const CodeMap& map) {
  if (map.given()) {
    fail("line " + std::to_string(line) + ", column " + std::to_string(column) + ": the code \"" + shown_code(code) +
         "\" is not in the --codes map; add it, e.g. " + shown_code(code) + "=1 (caught), " + shown_code(code) +
         "=0 (not caught) or " + shown_code(code) + "=lost (caught and not released)");
  }
  if (unknown_.find(code) != unknown_.end()) return;
  unknown_.emplace(std::string(code), Place{line, column});
  // So many codes no map would list: stop here, before they fill memory.
  if (unknown_.size() > kMaxUnknown) fail_unknown(map);
}

std::vector<std::pair<std::string, std::uint64_t>> CodeCounter::found() const {
  std::vector<std::pair<std::string, std::uint64_t>> codes;
  for (unsigned c = 0; c < 256; ++c) {
    if (bytes_[c] != 0) codes.emplace_back(std::string(1, static_cast<char>(c)), bytes_[c]);
  }
  for (const auto& [code, n] : words_) codes.emplace_back(code, n);
  return codes;
}

std::string CodeCounter::report(const CodeMap& map) const {
  std::string text;
  for (const auto& [code, n] : found()) {
    if (!text.empty()) text += ", ";
    text += shown_code(code) + " " + std::string(meaning(map.of(code))) + " (" +
            with_commas(static_cast<std::int64_t>(n)) + ")";
  }
  return text.empty() ? "none" : text;
}

void CodeCounter::fail_unknown(const CodeMap& map) const {
  constexpr std::size_t kListed = 12;
  std::string message = unknown_.size() > kMaxUnknown
                            ? "more than " + std::to_string(kMaxUnknown) + " different codes other than 0 and 1 were found:"
                            : std::string("codes other than 0 and 1 were found, and without --codes only 0 and 1 are read:");
  std::size_t listed = 0;
  bool long_codes = false;
  for (const auto& [code, place] : unknown_) {
    long_codes |= code.size() > 1;
    if (listed++ == kListed) continue;
    if (listed > kListed) continue;
    message += " \"" + shown_code(code) + "\" (first at line " + std::to_string(place.line) + ", column " +
               std::to_string(place.column) + ")";
  }
  if (unknown_.size() > kListed) message += " and " + std::to_string(unknown_.size() - kListed) + " more";
  message += ". Codes found, with how often: ";
  std::string suggestion;
  const auto codes = found();
  for (std::size_t k = 0; k < codes.size() && k < 2 * kListed; ++k) {
    const auto& [code, n] = codes[k];
    if (k != 0) message += ", ";
    message += shown_code(code);
    message += " (";
    message += with_commas(static_cast<std::int64_t>(n));
    message += ")";
    const Code known = map.of(code);
    const bool empty_mark = code == "." || code == "-";
    if (k != 0) suggestion += ',';
    suggestion += shown_code(code);
    suggestion += known == Code::not_caught || empty_mark ? "=0" : "=1";
  }
  if (codes.size() > 2 * kListed) message += " and " + std::to_string(codes.size() - 2 * kListed) + " more";
  if (long_codes) {
    message += ". If a column of counts stands among the codes, name it with --count";
  }
  fail(message + ". Say how to read each code with a map of 0 (not caught), 1 (caught) or lost (caught and " +
       "not released), e.g. --codes " + suggestion);
}

}  // namespace obrantis::import
