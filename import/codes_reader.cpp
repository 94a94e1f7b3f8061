/*
 * Reads a history as the leading codes of each line. split cuts a line into words at blank
 * characters and ";", remembering each word's column. A first line whose first word is no code
 * becomes the header names. The first data line fixes, in start, how many leading codes every line
 * carries and where the count is. Each line in read is checked against that shape, its codes are
 * read through the map, tallied and packed into bits, and its count is parsed. finish then asks
 * for a count column when unread numbers of several digits stood among the codes, and reading
 * gives each column its role.
 */
#include "import/codes_reader.h"

#include <algorithm>

#include "core/failure.h"
#include "import/choice.h"

namespace obrantis::import {
namespace {

// Only ASCII letters: a one-character code that is a letter is a code only through the map, while
// any other single character is one at once.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Runs of separators give no empty word, so "0;;1" is two words; a column is the 1-based position
// of the word's first character, and each word is a view into `line`, valid only while that text
// lives.
void CodesReader::split(std::string_view line) {
  words_.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (is_blank(line[i]) || line[i] == ';')) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i]) && line[i] != ';') ++i;
    if (i > start) words_.push_back({line.substr(start, i - start), start + 1});
  }
}

bool CodesReader::is_code(std::string_view word) const {
  // Numbers of any size are codes (the map reads them, or they are asked
  // about), and so are the marks of a missing value; a letter or a word only
  // when the map names it.
  if (word.size() == 1 && !is_letter(word[0])) return true;
  if (is_missing_mark(word)) return true;
  std::string_view digits = word;
  // An optional sign and then digits only, so "-12", "+3" and "3000000000" are codes whatever
  // their size; a bare "-" was already taken above.
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) return true;
  // Anything else is a code only when a map was given and reads it.
  return state_.codes.given() && state_.codes.of(word) != Code::unknown;
}

// Runs once, on the first data line; `leading` counts its codes up to the first word that is not
// one.
void CodesReader::start(long number) {
  const std::string& wanted = state_.options.count;
  std::size_t leading = 0;
  while (leading < words_.size() && is_code(words_[leading].text)) ++leading;
  if (!wanted.empty()) {
    // A header name matching --count wins, the last match if names repeat; failing that, a plain
    // number of at most three digits is the column, so stoul cannot overflow.
    for (std::size_t k = 0; k < names_.size(); ++k) {
      if (names_[k] == wanted) count_ = k + 1;
    }
    if (count_ == 0 && wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 4) {
      count_ = std::stoul(wanted);
    }
    if (count_ == 0 || count_ > words_.size()) {
      fail("--count " + wanted + ": the first line of codes (line " + std::to_string(number) + ") has " +
           std::to_string(words_.size()) + " columns" +
           (names_.empty() ? std::string() : " and the header row names no column " + wanted) +
           "; name the count column by its number");
    }
  }
  leading_ = leading;
  // A count column among the leading codes is no period: with "1 1 0 1 3" and --count 5, leading
  // is 5 and the periods 4; with the count after a word, as in "1 1 0 1 male 3", leading is 4 and
  // so are the periods.
  const std::size_t codes = count_ != 0 && count_ <= leading ? leading - 1 : leading;
  state_.set_periods(codes, number, words_.empty() ? 1 : words_[0].column);
  std::vector<std::string> columns;
  // The count column is named by its header name when there is one, else by its number.
  if (count_ != 0) columns.push_back(count_ <= names_.size() ? names_[count_ - 1] : std::to_string(count_));
  state_.counts.set_columns(std::move(columns));
  started_ = true;
}

bool CodesReader::read(std::string_view line, long number) {
  split(line);
  widest_ = std::max(widest_, words_.size());
  // A header is possible only once, before the first data line; it returns false, as the line
  // holds no history.
  if (!started_ && names_.empty() && state_.data_lines == 0 && !words_.empty() && !is_code(words_[0].text)) {
    // A header row: the names of the columns.
    for (const auto& word : words_) names_.emplace_back(word.text);
    ++state_.header_lines;
    return false;
  }
  if (!started_) start(number);
  std::size_t leading = 0;
  while (leading < words_.size() && leading <= leading_ && is_code(words_[leading].text)) ++leading;
  if (leading != leading_) {
    const std::size_t at = leading < words_.size() ? words_[leading].column : line.size() + 1;
    const std::size_t codes = count_ != 0 && count_ <= leading ? leading - 1 : leading;
    // Fewer codes ending at a word names that word; a line too short, or with too many codes, goes
    // to fail_length with this line's number of periods.
    if (leading < leading_ && leading < words_.size()) {
      fail_at(number, at, "a code was expected here, not \"" + shown_code(words_[leading].text) + "\" (the history on line " +
                              std::to_string(state_.first_history_line) + " has " +
                              std::to_string(state_.periods) + " codes)");
    }
    state_.fail_length(codes, number, words_.empty() ? 1 : words_[0].column);
  }
  // The codes end only where the words begin: past the first word, nothing
  // may be read as a code (but the count column), or the word stands among
  // the codes and the periods would be miscounted.
  std::size_t first_word = words_.size();
  // Past the codes, the first word that is not the count is remembered; any code after it fails.
  // "1 0 N 1 0" with no map has two codes, so "N" at column 5 is named, followed by "1" at column
  // 7.
  for (std::size_t k = leading_; k < words_.size(); ++k) {
    if (k + 1 == count_) continue;
    if (first_word == words_.size()) {
      first_word = k;
    } else if (is_code(words_[k].text)) {
      fail_at(number, words_[first_word].column,
              "\"" + shown_code(words_[first_word].text) + "\" is neither a code nor a number, yet a code follows it (\"" +
                  shown_code(words_[k].text) + "\" at column " + std::to_string(words_[k].column) +
                  "): words may only end a line of codes, and a letter read as a code has to be in the map of codes");
    }
  }
  std::uint64_t caught = 0;
  bool lost_code = false;
  std::int64_t value = 0;
  for (std::size_t k = 0; k < leading_; ++k) {
    if (k + 1 == count_) continue;
    const Word& word = words_[k];
    const Code code = state_.codes.of(word.text);
    state_.code_counts.count(word.text, code);
    if (code == Code::unknown) {
      state_.code_counts.unknown(word.text, number, word.column);
      // Unknown numbers of two digits or more are noted per word column, as possible counts for
      // finish.
      if (word.text.size() >= 2 && word.text.find_first_not_of("0123456789") == std::string_view::npos) {
        note_number(k, word.text, number);
      }
    }
    // Each period shifts in one bit, set when its code compares at or above Code::caught, so the
    // first period ends highest: "1 0 1" gives binary 101.
    caught = caught << 1 | static_cast<std::uint64_t>(code >= Code::caught);
    lost_code |= code == Code::lost;
  }
  if (count_ != 0) {
    // A later line can be shorter than the first and lack the count column.
    if (count_ > words_.size()) {
      fail_at(number, line.size() + 1, "the count (column " + std::to_string(count_) + ") is missing");
    }
    const Word& word = words_[count_ - 1];
    if (!read_count(word.text, value)) {
      fail_at(number, word.column, "a count (a whole number of animals, negative for animals lost) was expected, not \"" +
                                       shown_code(word.text) + "\"");
    }
  }
  std::int64_t released = 0;
  std::int64_t lost = 0;
  state_.counts.take(&value, released, lost);
  ++state_.data_lines;
  state_.add(number, caught, lost_code, released, lost);
  return true;
}

// With a header row and --count 6 this gives "codes per period, a header row, count column 6".
std::string CodesReader::describe() const {
  std::string text = "codes per period";
  if (!names_.empty()) text += ", a header row";
  text += count_ != 0 ? ", count column " + std::to_string(count_) : ", each line one animal";
  return text;
}

void CodesReader::note_number(std::size_t k, std::string_view number, long line) {
  if (numbers_.size() <= k) numbers_.resize(k + 1);
  Numbers& column = numbers_[k];
  std::int64_t count = 0;
  // `counts` stays true only while every number in the column fits read_count.
  column.counts &= read_count(number, count);  // a number past a count's range is no count
  if (column.times++ == 0) column.first_line = line;
  // At most three distinct numbers are kept as examples.
  if (column.examples.size() < 3 &&
      std::find(column.examples.begin(), column.examples.end(), number) == column.examples.end()) {
    column.examples.emplace_back(number);
  }
}

void CodesReader::finish() {
  // Numbers of several digits that no map reads are rather the animals of each line than codes:
  // the import asks whether such a column is the count, before it asks what codes mean.
  if (!state_.code_counts.any_unknown()) return;
  ImportChoice choice;
  choice.kind = ChoiceKind::count_column;
  std::string list;
  for (std::size_t k = 0; k < numbers_.size(); ++k) {
    const Numbers& column = numbers_[k];
    // Columns with no noted number, or with one too large for a count, are offered as no
    // candidate.
    if (column.times == 0 || !column.counts) continue;
    std::string examples;
    for (const auto& example : column.examples) examples += (examples.empty() ? "" : ", ") + example;
    ChoiceCandidate candidate;
    candidate.value = std::to_string(k + 1);
    candidate.label = std::to_string(k + 1) + " (numbers such as " + examples + ")";
    candidate.place = "line " + std::to_string(column.first_line);
    // Each entry reads like "column 5 (numbers such as 12, 30), 2 times", with "; column" between
    // entries.
    list += (list.empty() ? "column " : "; column ") + candidate.label + ", " + with_commas(column.times) +
            (column.times == 1 ? " time" : " times");
    choice.candidates.push_back(std::move(candidate));
  }
  // Without a candidate nothing is asked here.
  if (choice.candidates.empty()) return;
  ask("numbers of several digits stand among the codes, which no map reads, in " + list +
          ": a count column is read only when it is named (and codes, only with a map of codes)",
      std::move(choice));
}

void CodesReader::reading(ImportReading& reading) const {
  reading.shape = describe();
  reading.columns.clear();
  if (!started_) return;
  // Columns run to the widest line or to the leading codes, whichever is more: the count is given,
  // the leading codes are history, and the rest are words.
  for (std::size_t k = 1; k <= std::max(widest_, leading_); ++k) {
    ColumnReading column;
    column.column = k;
    if (k <= names_.size()) column.name = names_[k - 1];
    if (k == count_) {
      column.role = ColumnRole::count;
      column.given = true;
    } else if (k <= leading_) {
      column.role = ColumnRole::history;
      column.why = "codes at the start of every line";
    } else {
      column.why = "words";
    }
    reading.columns.push_back(std::move(column));
  }
}

}  // namespace obrantis::import
