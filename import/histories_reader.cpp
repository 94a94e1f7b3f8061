/*
 * Reads lines made of a history string and the columns after it, and works out how many of those
 * columns are counts. read parses each line into a bit mask of caught periods, a flag for a lost
 * code and the values of the columns that may still be counts. It then tallies that key in an
 * open-addressed table, so storage follows distinct keys. When a column proves not to be a whole
 * number, cut_counts narrows every key and merges the entries again. finish runs after the last
 * read: it may ask for a choice, checks the deferred over-large counts, gives the columns to
 * state_.counts, then replays every line into state_ in first-line order.
 */
#include "import/histories_reader.h"

#include <algorithm>
#include <limits>

#include "core/failure.h"
#include "import/choice.h"

namespace obrantis::import {
namespace {

// A whole number above the int32 maximum is not taken as a count. Its failure waits in too_large_
// until finish knows whether that column is a count.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// A ";" ends a word as a blank does, so in "1101;" the history stops before the ";".
bool ends_word(char c) { return c == ' ' || c == '\t' || c == ';'; }

/// A sign, then digits: a whole number of any size.
bool is_whole(std::string_view word) {
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.remove_prefix(1);
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// The key is mixed by an xor and a multiply for each part, and the lost flag changes the seed, so
// the same history with and without a lost code hashes apart. The last shift folds the high bits
// down, because slots are chosen by masking the low bits.
std::uint64_t key_hash(std::uint64_t caught, bool lost_code, const std::int64_t* values, std::size_t n) {
  std::uint64_t h = (caught ^ (lost_code ? 0x5bd1e9955bd1e995ULL : 0)) * 0x9E3779B97F4A7C15ULL;
  for (std::size_t k = 0; k < n; ++k) h = (h ^ static_cast<std::uint64_t>(values[k])) * 0x9E3779B97F4A7C15ULL;
  return h ^ h >> 32;
}

std::string count_expected() {
  return "a count (a whole number of animals, negative for animals lost, at most " + std::to_string(kMaxCount) + ")";
}

}  // namespace

HistoriesReader::HistoriesReader(ImportState& state) : state_(state) {
  const std::string& counts = state.options.counts;
  if (counts.empty()) return;
  // At most three digits, so stoul cannot overflow. An empty --counts leaves given_ unset, and the
  // counts are then inferred.
  if (counts.size() > 3 || counts.find_first_not_of("0123456789") != std::string::npos) {
    fail(state.options.names.counts + " " + shown_code(counts) +
         ": the number of count columns after the history, a whole number from 0, was expected");
  }
  given_ = static_cast<std::size_t>(std::stoul(counts));
}

bool HistoriesReader::read(std::string_view line, long number) {
  const char* const begin = line.data();
  const char* p = begin;
  const char* const end = p + line.size();
  while (p < end && is_blank(*p)) ++p;
  const char* const start = p;
  const auto column = [&](const char* at) { return static_cast<std::size_t>(at - begin) + 1; };

  std::uint64_t caught = 0;
  bool lost_code = false;
  // The mask holds one bit per period, so only the first 61 characters are coded and counted. The
  // loop after this one measures the rest, for the check on the number of periods.
  const char* const longest = start + std::min<std::ptrdiff_t>(end - start, 61);
  while (p < longest && !ends_word(*p)) {
    const auto c = static_cast<unsigned char>(*p);
    state_.code_counts.count(c);
    const Code code = state_.codes.of(c);
    if (code == Code::unknown) state_.code_counts.unknown({p, 1}, number, column(p));
    // Each period shifts in one bit, set when its code is caught or ranks above caught. For
    // "1101", where "1" means caught and "0" does not, the mask is binary 1101, which is 13.
    caught = caught << 1 | static_cast<std::uint64_t>(code >= Code::caught);
    lost_code |= code == Code::lost;
    ++p;
  }
  std::size_t length = static_cast<std::size_t>(p - start);
  if (p < end && !ends_word(*p)) {
    while (p < end && !ends_word(*p)) ++p;
    length = static_cast<std::size_t>(p - start);
  }
  // The first data line fixes the number of periods; every later line must match it.
  if (first_) {
    state_.set_periods(length, number, column(start));
  } else if (length != static_cast<std::size_t>(state_.periods)) {
    state_.fail_length(length, number, column(start));
  }

  // The columns after the history: the first `counts_` may be counts and are
  // kept; a column that is not a whole number ends them, in every line.
  if (first_) counts_ = given_ ? *given_ : std::numeric_limits<std::size_t>::max();
  std::size_t k = 0;
  values_.clear();
  for (;;) {
    while (p < end && is_blank(*p)) ++p;
    if (p == end) break;
    // A ";" closes the line, and only blanks may follow it.
    if (*p == ';') {
      const char* after = p + 1;
      while (after < end && is_blank(*after)) ++after;
      if (after != end) {
        fail_at(number, column(after), "nothing but a comment may follow the \";\" that ends a history's line");
      }
      break;
    }
    const char* word_start = p;
    while (p < end && !ends_word(*p)) ++p;
    const std::string_view word(word_start, static_cast<std::size_t>(p - word_start));
    // Without --counts, a later line may not have more columns than the first. With --counts,
    // extra columns are allowed and are not read.
    if (!first_ && !given_ && k >= columns_) {
      fail_at(number, column(word_start), "this line has more columns after the history than the first history's (line " +
                                              std::to_string(state_.first_history_line) + ", " +
                                              std::to_string(columns_) + ")");
    }
    // Only columns that may still be counts are examined; once the counts are cut, later columns
    // are skipped.
    if (k < counts_) {
      std::int64_t value = 0;
      if (read_count(word, value)) {
        values_.push_back(value);
      } else if (is_whole(word)) {
        // Whole, so it may still be a count; a count this large fails once the counts are known.
        if (too_large_.size() <= k) too_large_.resize(k + 1);
        // Only the first over-large value of each column is kept for the message. A 0 stands in
        // its place so that every key keeps the same width.
        if (too_large_[k].line == 0) too_large_[k] = {number, column(word_start), shown_code(word)};
        values_.push_back(0);
      } else if (given_) {
        fail_at(number, column(word_start), count_expected() + " was expected, not \"" + shown_code(word) +
                                                "\" (" + state_.options.names.counts + " " + state_.options.counts +
                                                ": the first " + std::to_string(*given_) + " columns are counts)");
      } else {
        // Not a whole number: the counts end before this column, in every line.
        cut_counts(k);
      }
    }
    ++k;
  }
  if (first_) {
    columns_ = k;
    if (given_ && k < *given_) {
      fail_at(number, column(p), "this line has " + std::to_string(k) + " columns after the history, fewer than the " +
                                     std::to_string(*given_) + " counts of " + state_.options.names.counts + " " +
                                     state_.options.counts);
    }
    // counts_ starts at --counts, or at the largest size_t value, and is capped by the first
    // line's columns. In "1101 1 2", all columns are whole numbers, so the cap gives 2.
    counts_ = std::min(counts_, k);
    first_ = false;
  } else if (given_ ? k < *given_ : k != columns_) {
    // Without --counts, a later line must have exactly the first line's number of columns; with
    // it, at least the given count.
    fail_at(number, column(p), "this line has " + std::to_string(k) + " columns after the history, the first history's (line " +
                                   std::to_string(state_.first_history_line) + ") " +
                                   std::to_string(given_ ? *given_ : columns_));
  }
  ++state_.data_lines;
  // The table is made on the first line, once counts_ is known. Its 1024 slots are a power of two,
  // which lets the probe mask with size − 1.
  if (width_ == 0) {
    width_ = kFixed + counts_;
    slots_.assign(1024, 0);
  }
  // Each line is tallied as one line. If this line cut the counts, values_ has already been
  // trimmed to the new width.
  tally(caught, lost_code, values_.data(), number, 1);
  return true;
}

void HistoriesReader::tally(std::uint64_t caught, bool lost_code, const std::int64_t* values, long first,
                            std::int64_t lines) {
  const std::size_t counts = width_ - kFixed;
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = key_hash(caught, lost_code, values, counts) & mask;
  // Linear probing. The table is kept at most half full, so a free slot always ends the search.
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    std::int64_t* entry = &entries_[(slots_[slot] - 1) * width_];
    if (static_cast<std::uint64_t>(entry[0]) != caught || (entry[1] != 0) != lost_code ||
        !std::equal(values, values + counts, entry + kFixed)) {
      continue;
    }
    // For a repeated key, the earliest line is kept and the line count adds up.
    entry[2] = std::min<std::int64_t>(entry[2], first);
    entry[3] += lines;
    return;
  }
  const std::size_t index = entries_.size() / width_;
  // A slot holds the index + 1 as a uint32, with 0 meaning free, so the index must stay below that
  // range.
  if (index >= std::numeric_limits<std::uint32_t>::max() - 1) {
    fail_at(first, 1, "more distinct histories with their counts than the import can hold");
  }
  entries_.push_back(static_cast<std::int64_t>(caught));
  entries_.push_back(lost_code ? 1 : 0);
  entries_.push_back(first);
  entries_.push_back(lines);
  entries_.insert(entries_.end(), values, values + counts);
  slots_[slot] = static_cast<std::uint32_t>(index + 1);
  // The table doubles once entries pass half the slots: the 513th entry into 1024 slots triggers
  // it.
  if (2 * (index + 1) > slots_.size()) grow();
}

void HistoriesReader::grow() {
  // Every entry is placed again in the doubled table, in entry order.
  slots_.assign(slots_.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  const std::size_t counts = width_ - kFixed;
  for (std::size_t index = 0; index * width_ < entries_.size(); ++index) {
    const std::int64_t* entry = &entries_[index * width_];
    std::size_t slot = key_hash(static_cast<std::uint64_t>(entry[0]), entry[1] != 0, entry + kFixed, counts) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(index + 1);
  }
}

void HistoriesReader::cut_counts(std::size_t counts) {
  counts_ = counts;
  if (values_.size() > counts) values_.resize(counts);
  // There is nothing to merge when no line has been tallied yet, or when the entries are already
  // no wider than this.
  if (width_ == 0 || width_ <= kFixed + counts) return;
  // The lines tallied so far, merged again on the columns that may still be
  // counts; the entries stay in the order of their first line.
  const std::vector<std::int64_t> before = std::move(entries_);
  const std::size_t old_width = width_;
  entries_.clear();
  width_ = kFixed + counts;
  // The same number of slots is enough, because merging on fewer values can only reduce the
  // entries.
  slots_.assign(slots_.size(), 0);
  for (std::size_t at = 0; at < before.size(); at += old_width) {
    // Each old entry is tallied again on the prefix of its values that stays, with its first line
    // and its line count. Going in the old order keeps the entries in first-line order; for
    // example, two "1101" entries that differ only in a cut column become one entry.
    tally(static_cast<std::uint64_t>(before[at]), before[at + 1] != 0, &before[at + kFixed], static_cast<long>(before[at + 2]),
          before[at + 3]);
  }
}

void HistoriesReader::finish() {
  // A negative covariate that is a whole number cannot be told from a count
  // of lost animals: by the rule above, it stays a count. That is why the
  // number of count columns can be given.
  const OptionNames& names = state_.options.names;
  // Asks only when more than kFewCountColumns columns are whole numbers and neither --counts nor
  // --group nor --pool settled them. ask throws, with candidates for the first 1 to counts_
  // columns.
  if (!given_ && counts_ > kFewCountColumns && !state_.counts.choice_given()) {
    ImportChoice choice;
    choice.kind = ChoiceKind::count_columns;
    for (std::size_t n = 1; n <= counts_; ++n) {
      ChoiceCandidate candidate;
      candidate.value = std::to_string(n);
      candidate.label = n == 1 ? "the first column" : "the first " + std::to_string(n) + " columns";
      choice.candidates.push_back(std::move(candidate));
    }
    ask("the " + std::to_string(counts_) + " columns after the history hold whole numbers in every " + names.row +
            ": only the first of them may be counts, the others covariates",
        std::move(choice));
  }
  // An over-large value fails only in a column that ended up a count. In "1101 1 2.5 3000000000",
  // the last column lies past the counts and stays a covariate.
  for (std::size_t k = 0; k < counts_ && k < too_large_.size(); ++k) {
    const TooLarge& large = too_large_[k];
    if (large.line != 0) fail_at(large.line, large.column, count_expected() + " was expected, not \"" + large.text + "\"");
  }
  std::vector<std::string> columns;
  // Naming the columns by their numbers alone lets the report show "1", "2" without a separate
  // name.
  for (std::size_t c = 1; c <= counts_; ++c) columns.push_back(std::to_string(c));
  state_.counts.set_columns(std::move(columns));

  // Every line again, in the order of the first line of each key, so that a
  // failure of the tally names the line where it first happens.
  for (std::size_t at = 0; at < entries_.size(); at += width_) {
    const std::int64_t* entry = &entries_[at];
    // The lines of an entry are replayed one at a time, entry[3] times, so take and add see each
    // line as read, with the entry's first line as its line number.
    for (std::int64_t n = 0; n < entry[3]; ++n) {
      std::int64_t released = 0;
      std::int64_t lost = 0;
      state_.counts.take(entry + kFixed, released, lost);
      state_.add(static_cast<long>(entry[2]), static_cast<std::uint64_t>(entry[0]), entry[1] != 0, released, lost);
    }
  }
  entries_.clear();
  slots_.clear();
}

std::string HistoriesReader::describe() const {
  const std::size_t n = counts_;
  std::string text = "history strings with " + (n == 0 ? std::string("no count column") :
                                                std::to_string(n) + (n == 1 ? " count column" : " count columns"));
  if (const std::size_t rest = columns_not_read(); rest != 0) {
    text += " and " + std::to_string(rest) + (rest == 1 ? " column" : " columns") + " not read (covariates)";
  }
  if (!given_ && n > kFewCountColumns) text += " (whole numbers in every line: the last ones may be covariates)";
  return text;
}

void HistoriesReader::reading(ImportReading& reading) const {
  reading.shape = describe();
  reading.columns.clear();
  if (first_) return;
  // The history is always the file's first column. The columns after it are numbered from 2, which
  // is why column.column is k + 1.
  reading.columns.push_back({1, "", ColumnRole::history, false, "a string of codes first on every line"});
  for (std::size_t k = 1; k <= columns_; ++k) {
    ColumnReading column;
    column.column = k + 1;
    if (k <= counts_) {
      column.role = ColumnRole::count;
      column.given = given_.has_value();
      if (!column.given) column.why = "whole numbers in every line";
    } else {
      column.why = "covariate";
    }
    reading.columns.push_back(std::move(column));
  }
}

}  // namespace obrantis::import
