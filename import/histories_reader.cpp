#include "import/histories_reader.h"

#include <limits>

namespace obrantis::import {
namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

bool ends_word(char c) { return c == ' ' || c == '\t' || c == ';'; }

}  // namespace

bool HistoriesReader::read(std::string_view line, long number) {
  const char* const begin = line.data();
  const char* p = begin;
  const char* const end = p + line.size();
  while (p < end && is_blank(*p)) ++p;
  const char* const start = p;
  const auto column = [&](const char* at) { return static_cast<std::size_t>(at - begin) + 1; };

  std::uint64_t caught = 0;
  bool lost_code = false;
  const char* const longest = start + std::min<std::ptrdiff_t>(end - start, 61);
  while (p < longest && !ends_word(*p)) {
    const auto c = static_cast<unsigned char>(*p);
    state_.code_counts.count(c);
    const Code code = state_.codes.of(c);
    if (code == Code::unknown) state_.code_counts.unknown({p, 1}, number, column(p), state_.codes);
    caught = caught << 1 | static_cast<std::uint64_t>(code >= Code::caught);
    lost_code |= code == Code::lost;
    ++p;
  }
  std::size_t length = static_cast<std::size_t>(p - start);
  if (p < end && !ends_word(*p)) {
    while (p < end && !ends_word(*p)) ++p;
    length = static_cast<std::size_t>(p - start);
  }
  if (first_) {
    state_.set_periods(length, number, column(start));
  } else if (length != static_cast<std::size_t>(state_.periods)) {
    state_.fail_length(length, number, column(start));
  }

  std::size_t k = 0;
  for (;;) {
    while (p < end && is_blank(*p)) ++p;
    if (p == end) break;
    if (*p == ';') {
      const char* after = p + 1;
      while (after < end && is_blank(*after)) ++after;
      if (after != end) {
        fail_at(number, column(after), "nothing but a comment may follow the \";\" that ends a history's line");
      }
      break;
    }
    const char* word = p;
    while (p < end && !ends_word(*p)) ++p;
    std::int64_t value = 0;
    if (!read_count({word, static_cast<std::size_t>(p - word)}, value)) {
      fail_at(number, column(word), "a count (a whole number of animals, negative for animals lost, at most " +
                                        std::to_string(kMaxCount) + ") was expected, not \"" +
                                        shown_code({word, static_cast<std::size_t>(p - word)}) + "\"");
    }
    if (first_) {
      values_.push_back(value);
    } else if (k >= values_.size()) {
      fail_at(number, column(word), "this line has more count columns than the first history's (line " +
                                        std::to_string(state_.first_history_line) + ", " +
                                        std::to_string(values_.size()) + ")");
    } else {
      values_[k] = value;
    }
    ++k;
  }
  if (first_) {
    std::vector<std::string> names;
    for (std::size_t c = 1; c <= values_.size(); ++c) names.push_back(std::to_string(c));
    state_.counts.set_columns(std::move(names));
    first_ = false;
  } else if (k != values_.size()) {
    fail_at(number, column(p), "this line has " + std::to_string(k) + " count columns, the first history's (line " +
                                   std::to_string(state_.first_history_line) + ") " +
                                   std::to_string(values_.size()));
  }
  std::int64_t released = 0;
  std::int64_t lost = 0;
  state_.counts.take(values_.data(), released, lost);
  ++state_.data_lines;
  state_.add(number, caught, lost_code, released, lost);
  return true;
}

std::string HistoriesReader::describe() const {
  const std::size_t n = state_.counts.size();
  return "history strings with " + (n == 0 ? std::string("no count column") :
                                    std::to_string(n) + (n == 1 ? " count column" : " count columns"));
}

}  // namespace obrantis::import
