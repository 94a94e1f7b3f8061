/*
 * Reads capture codes through a map built from option text, and tallies the codes found in
 * histories so they can be reported or asked about. CodeMap::parse splits the text into entries
 * and refuses any two that shared_code shows giving one code different meanings. It then fills a
 * 256-slot table for single characters, a word map for longer codes and a list of numeric ranges,
 * which of() consults in that order. CodeCounter keeps per-byte counts and a bounded set of longer
 * codes, folding the rest into one bucket by meaning; unknown() records first places, and
 * fail_unknown turns them into a ChoiceNeeded listing.
 */
#include "import/code_map.h"

#include <algorithm>
#include <charconv>

#include "core/failure.h"
#include "core/quoting.h"
#include "import/choice.h"

namespace obrantis::import {
namespace {

// Strips blanks and tabs at both ends; a text of only blanks gives an empty view, so
// find_last_not_of is never npos below.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Accepts only a whole decimal integer that fits in long long: "-3" reads, while "+3", "3a", " 3"
// and an empty text do not.
bool read_number(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

/// One entry of a map as written, with what it covers: a code, or a range of
/// numbers, or a range of single characters.
struct Entry {
  std::string_view text;
  enum class Kind { code, numbers, characters } kind = Kind::code;
  std::string_view key;            ///< a code
  long long low = 0, high = 0;     ///< numbers, or characters as their byte values
  Code read = Code::unknown;
};

/// A code both entries give a meaning, shown; empty when they share none.
std::string shared_code(const Entry& a, const Entry& b) {
  using Kind = Entry::Kind;
  // Two codes clash only when equal; a mixed pair is turned so the code comes first, and two
  // ranges of one kind clash from the higher of their lows: 3-9 and 5-12 give "5".
  if (a.kind == Kind::code && b.kind == Kind::code) return a.key == b.key ? std::string(a.key) : "";
  if (b.kind == Kind::code) return shared_code(b, a);
  if (a.kind == Kind::code) {
    if (b.kind == Kind::numbers) {
      long long n = 0;
      return read_number(a.key, n) && n >= b.low && n <= b.high ? std::string(a.key) : "";
    }
    // A range of characters holds only one-character codes, compared by byte value.
    const bool inside = a.key.size() == 1 && static_cast<unsigned char>(a.key[0]) >= b.low &&
                        static_cast<unsigned char>(a.key[0]) <= b.high;
    return inside ? std::string(a.key) : "";
  }
  if (a.kind == b.kind) {
    const long long low = std::max(a.low, b.low);
    if (low > std::min(a.high, b.high)) return "";
    return a.kind == Kind::numbers ? std::to_string(low) : std::string(1, static_cast<char>(low));
  }
  // A range of numbers covers the digits 0-9 as codes of one character too.
  const Entry& numbers = a.kind == Kind::numbers ? a : b;
  const Entry& characters = a.kind == Kind::numbers ? b : a;
  // The overlap of the numbers with 0-9 is tried digit by digit: numbers 5-20 and characters 0-6
  // clash at "5".
  for (long long d = std::max(numbers.low, 0LL); d <= std::min(numbers.high, 9LL); ++d) {
    if ('0' + d >= characters.low && '0' + d <= characters.high) return std::to_string(d);
  }
  return "";
}

/// The codes the tally does not keep one by one, in words.
std::string other_codes() {
  // Built from the counter's limits, so the words follow kKeptCodes and kKeptLength.
  return "other codes (past the " + std::to_string(CodeCounter::kKeptCodes) + " distinct codes kept, or longer than " +
         std::to_string(CodeCounter::kKeptLength) + " characters)";
}

std::string times(std::uint64_t n) {
  return with_commas(static_cast<std::int64_t>(n)) + (n == 1 ? " time" : " times");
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

bool is_missing_mark(std::string_view code) {
  return code.empty() || code == "NA" || code == "." || code == "-";
}

std::string shown_code(std::string_view code) {
  if (code.size() <= CodeCounter::kShownLength) return shown(code, true);
  return shown(code.substr(0, CodeCounter::kShownLength), true) + "... (" +
         with_commas(static_cast<std::int64_t>(code.size())) + " characters)";
}

// Groups the digits of the magnitude from the right: -1234567 has 7 digits, so commas go before
// the digits at 1 and 4, giving "-1,234,567".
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

// Every other byte stays Code::unknown, the value-initialised table entry.
CodeMap::CodeMap() {
  table_['0'] = Code::not_caught;
  table_['1'] = Code::caught;
}

CodeMap CodeMap::parse(std::string_view text, std::string_view option) {
  const auto fail_map = [option](std::string_view entry, const std::string& why) {
    fail(std::string(option) + ": the entry \"" + shown_code(entry) + "\" " + why +
         " (write CODE=VALUE or FIRST-LAST=VALUE, VALUE being 0 for not caught, 1 for caught or lost for caught "
         "and not released, the entries separated by commas)");
  };
  CodeMap map;
  map.given_ = true;
  std::vector<Entry> entries;
  std::size_t start = 0;
  // Runs until start passes the end, so a trailing comma, or an empty text, yields an empty entry
  // that is refused.
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    Entry entry;
    entry.text = trimmed(text.substr(start, comma - start));
    start = comma + 1;
    if (entry.text.empty()) fail_map(entry.text, "is empty");
    // The last "=" splits key from value, so "==1" maps the code "=" to caught.
    const auto equals = entry.text.rfind('=');
    if (equals == std::string_view::npos) fail_map(entry.text, "has no \"=\"");
    const std::string_view key = trimmed(entry.text.substr(0, equals));
    const std::string_view value = trimmed(entry.text.substr(equals + 1));
    if (value == "0") {
      entry.read = Code::not_caught;
    } else if (value == "1") {
      entry.read = Code::caught;
    } else if (value == "lost") {
      entry.read = Code::lost;
    } else {
      fail_map(entry.text, "reads its code as \"" + shown_code(value) + "\", which is neither 0, 1 nor lost");
    }
    if (key.empty()) fail_map(entry.text, "names no code");
    entry.key = key;
    // A range: FIRST-LAST with a dash that is not a leading minus sign.
    const auto dash = key.find('-', 1);
    if (dash != std::string_view::npos && dash + 1 < key.size()) {
      const std::string_view first = key.substr(0, dash);
      const std::string_view last = key.substr(dash + 1);
      // Numbers win when both ends read, so "1-9" is a range of numbers that also covers those
      // digits as characters; "A-Z" falls to characters.
      if (read_number(first, entry.low) && read_number(last, entry.high)) {
        entry.kind = Entry::Kind::numbers;
      } else if (first.size() == 1 && last.size() == 1) {
        entry.kind = Entry::Kind::characters;
        entry.low = static_cast<unsigned char>(first[0]);
        entry.high = static_cast<unsigned char>(last[0]);
      } else {
        fail_map(entry.text, "is neither a code nor a range of numbers or of single characters");
      }
      if (entry.low > entry.high) fail_map(entry.text, "is a range whose first code comes after its last");
    }
    // Each entry is checked against all earlier ones, skipping any with the same meaning, so
    // repeats that agree pass.
    for (const Entry& before : entries) {
      if (before.read == entry.read) continue;
      const std::string code = shared_code(before, entry);
      if (code.empty()) continue;
      fail(std::string(option) + ": the entries \"" + shown_code(before.text) + "\" and \"" + shown_code(entry.text) +
           "\" give the code " + shown_code(code) + " two meanings (" + std::string(meaning(before.read)) + ", " +
           std::string(meaning(entry.read)) + "); give each code one");
    }
    entries.push_back(entry);
  }
  // No code has two meanings now, so the order the entries are applied in is free.
  for (const Entry& entry : entries) {
    switch (entry.kind) {
      case Entry::Kind::numbers:
        // A range of numbers also fills the table for its digits 0-9, since of() reads a
        // one-character code only through the table.
        map.ranges_.push_back({entry.low, entry.high, entry.read});
        for (long long d = std::max(entry.low, 0LL); d <= std::min(entry.high, 9LL); ++d) {
          map.table_[static_cast<std::size_t>('0' + d)] = entry.read;
        }
        break;
      case Entry::Kind::characters:
        for (long long c = entry.low; c <= entry.high; ++c) map.table_[static_cast<std::size_t>(c)] = entry.read;
        break;
      case Entry::Kind::code:
        // A code of one character, even a digit, goes to the table; any longer code goes to
        // words_.
        if (entry.key.size() == 1) {
          map.table_[static_cast<unsigned char>(entry.key[0])] = entry.read;
        } else {
          map.words_[std::string(entry.key)] = entry.read;
        }
        break;
    }
  }
  return map;
}

// Looks up by length: one character only in the table; longer codes first as words, then, if they
// read as a number, in the ranges in map order, so "07" falls in 3-9. Anything else is unknown.
Code CodeMap::of(std::string_view code) const {
  if (code.size() == 1) return table_[static_cast<unsigned char>(code[0])];
  if (const auto word = words_.find(code); word != words_.end()) return word->second;
  long long number = 0;
  if (read_number(code, number)) {
    for (const Range& range : ranges_) {
      if (number >= range.low && number <= range.high) return range.code;
    }
  }
  return Code::unknown;
}

// A code of one character is counted per byte whatever its meaning; a longer one is counted by
// itself if already kept or if room remains, else in other_ under read.
void CodeCounter::count(std::string_view code, Code read) {
  if (code.size() == 1) {
    count(static_cast<unsigned char>(code[0]));
    return;
  }
  if (auto word = words_.find(code); word != words_.end()) {
    ++word->second.times;
    return;
  }
  // Past 100 kept codes, or for a code over 64 characters, only the count by meaning survives.
  if (words_.size() < kKeptCodes && code.size() <= kKeptLength) {
    Tally& tally = words_[std::string(code)];
    tally.times = 1;
    return;
  }
  ++other_.times[static_cast<std::size_t>(read)];
}

void CodeCounter::unknown(std::string_view code, long line, std::size_t column) {
  ++unknown_times_;
  // The place is written out only the first time a code is found.
  const auto place = [&] { return "line " + std::to_string(line) + ", column " + std::to_string(column); };
  if (code.size() == 1) {
    std::string& first = byte_places_[static_cast<unsigned char>(code[0])];
    if (first.empty()) first = place();
    return;
  }
  // unknown() never adds to words_: a longer code gets its own place only if count() kept it
  // before; otherwise it falls to the other codes.
  if (auto word = words_.find(code); word != words_.end()) {
    if (word->second.place.empty()) word->second.place = place();
    return;
  }
  // Only the first unknown other code is shown; one character past kShownLength is kept, with its
  // full length recorded beside it.
  if (other_.unknown_times++ == 0) {
    other_.first = std::string(code.substr(0, kShownLength + 1));
    other_.first_length = code.size();
    other_.place = place();
  }
}

void CodeCounter::unknown(std::string_view code, std::string_view place) {
  ++unknown_times_;
  std::string* first = nullptr;
  if (code.size() == 1) {
    first = &byte_places_[static_cast<unsigned char>(code[0])];
  } else if (auto word = words_.find(code); word != words_.end()) {
    first = &word->second.place;
  } else if (other_.unknown_times++ == 0) {
    other_.first = std::string(code.substr(0, kShownLength + 1));
    other_.first_length = code.size();
    first = &other_.place;
  }
  // The place is set only when empty; for another other code after the first, first stays null and
  // only the counts rise.
  if (first != nullptr && first->empty()) *first = place;
}

std::string CodeCounter::report(const CodeMap& map) const {
  std::string text;
  const auto add = [&](std::string_view code, std::uint64_t n) {
    if (!text.empty()) text += ", ";
    // An empty code, counted as a word since its size is not 1, is shown as "an empty cell".
    text += (code.empty() ? std::string("an empty cell") : shown_code(code)) + " " + std::string(meaning(map.of(code))) + " (" +
            with_commas(static_cast<std::int64_t>(n)) + ")";
  };
  // Single characters come first in byte order, then longer codes in sorted order, then the other
  // codes by meaning; nothing counted gives "none".
  for (unsigned c = 0; c < 256; ++c) {
    if (bytes_[c] != 0) add(std::string(1, static_cast<char>(c)), bytes_[c]);
  }
  for (const auto& [code, tally] : words_) add(code, tally.times);
  std::string others;
  for (std::size_t read = 0; read < other_.times.size(); ++read) {
    if (other_.times[read] == 0) continue;
    if (!others.empty()) others += ", ";
    others += std::string(meaning(static_cast<Code>(read))) + " " + times(other_.times[read]);
  }
  if (!others.empty()) {
    text += (text.empty() ? "" : ", ") + other_codes() + " " + others;
  }
  return text.empty() ? "none" : text;
}

void CodeCounter::fail_unknown(const CodeMap& map) const {
  // The message lists this many codes of each kind; the choice carries all of them.
  constexpr std::size_t kListed = 30;
  ImportChoice choice;
  choice.kind = ChoiceKind::code_meanings;
  const auto add = [&](std::string_view code, std::uint64_t n, const std::string& place) {
    ChoiceCandidate candidate;
    candidate.value = std::string(code);
    candidate.label = code.empty() ? "an empty cell" : shown_code(code);
    candidate.animals = static_cast<std::int64_t>(n);
    candidate.place = place;
    candidate.missing_mark = is_missing_mark(code);
    choice.candidates.push_back(std::move(candidate));
  };
  // Only codes with a recorded first place, those the map could not read, become candidates, each
  // carrying its full count as animals.
  for (unsigned c = 0; c < 256; ++c) {
    if (!byte_places_[c].empty()) add(std::string(1, static_cast<char>(c)), bytes_[c], byte_places_[c]);
  }
  for (const auto& [code, tally] : words_) {
    if (!tally.place.empty()) add(code, tally.times, tally.place);
  }
  std::string codes;
  std::string missing;
  std::size_t codes_listed = 0;
  std::size_t missing_listed = 0;
  bool long_codes = false;
  for (const ChoiceCandidate& candidate : choice.candidates) {
    std::string& list = candidate.missing_mark ? missing : codes;
    std::size_t& listed = candidate.missing_mark ? missing_listed : codes_listed;
    // Any code of several characters that is not a missing mark, or any other code, adds the note
    // about columns of counts.
    long_codes |= !candidate.missing_mark && candidate.value.size() > 1;
    // Counting goes on past kListed so the tail can say how many were left out: 35 codes list 30
    // and "and 5 more".
    if (listed++ >= kListed) continue;
    list += (list.empty() ? "" : ", ") + (candidate.value.empty() ? candidate.label : "\"" + candidate.label + "\"") +
            " (" + times(static_cast<std::uint64_t>(candidate.animals)) + ", first at " + candidate.place + ")";
  }
  if (codes_listed > kListed) codes += " and " + std::to_string(codes_listed - kListed) + " more";
  if (missing_listed > kListed) missing += " and " + std::to_string(missing_listed - kListed) + " more";
  if (other_.unknown_times != 0) {
    // The stored first code is cut back to kShownLength and given its full length when it was
    // longer.
    std::string first = shown_code(other_.first.substr(0, std::min(other_.first.size(), kShownLength)));
    if (other_.first_length > kShownLength) {
      first += "... (" + with_commas(static_cast<std::int64_t>(other_.first_length)) + " characters)";
    }
    codes += (codes.empty() ? "" : "; ") + other_codes() + " found " + times(other_.unknown_times) + ", the first \"" +
             first + "\" at " + other_.place;
    long_codes = true;
  }
  std::string message = map.given() ? "the map of codes gives no meaning to codes found in the histories"
                                    : "the histories hold codes other than 0 (not caught) and 1 (caught), and no map "
                                      "says what they mean";
  if (!codes.empty()) message += ": " + codes;
  if (!missing.empty()) message += std::string(codes.empty() ? ": " : "; ") + "missing or not sampled: " + missing;
  if (long_codes) message += " (a column of counts among codes of several digits has to be named as such)";
  // Always throws; the message and the full candidate list travel together.
  ask(message, std::move(choice));
}

}  // namespace obrantis::import
