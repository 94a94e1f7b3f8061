#include "import/table_reader.h"

#include <algorithm>
#include <cctype>

#include "core/conversion.h"
#include "core/failure.h"

namespace obrantis::import {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kMaxLevels = 50;

bool is_number(std::string_view cell) {
  std::int64_t value = 0;
  return read_count(cell, value);
}

std::string quoted(std::string_view text) {
  std::string shown = "\"";
  shown += text;
  shown += '"';
  return shown;
}

}  // namespace

char table_delimiter(std::string_view header) {
  bool seen[3] = {false, false, false};
  bool in_quotes = false;
  for (const char c : header) {
    if (c == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    if (c == '\t') seen[0] = true;
    if (c == ';') seen[1] = true;
    if (c == ',') seen[2] = true;
  }
  return seen[0] ? '\t' : seen[1] ? ';' : seen[2] ? ',' : 0;
}

void TableReader::split(std::string_view line, long number) {
  cells_.clear();
  cell_columns_.clear();
  std::size_t unquoted = 0;
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < line.size() && line[i] == ' ' && delimiter_ != ' ') ++i;
  };
  for (;;) {
    skip_blanks();
    cell_columns_.push_back(i + 1);
    if (i < line.size() && line[i] == '"') {
      const std::size_t open = i++;
      std::size_t start = i;
      bool doubled = false;
      for (;;) {
        const auto close = line.find('"', i);
        if (close == std::string_view::npos) {
          fail_at(number, open + 1, "the quoted cell that begins here does not end on this line");
        }
        if (close + 1 < line.size() && line[close + 1] == '"') {
          doubled = true;
          i = close + 2;
          continue;
        }
        i = close + 1;
        break;
      }
      std::string_view cell = line.substr(start, i - 1 - start);
      if (doubled) {
        if (unquoted_.size() <= unquoted) unquoted_.emplace_back();
        std::string& text = unquoted_[unquoted++];
        text.clear();
        for (std::size_t k = 0; k < cell.size(); ++k) {
          text += cell[k];
          if (cell[k] == '"') ++k;
        }
        cell = text;
      }
      cells_.push_back(cell);
      skip_blanks();
      if (i < line.size() && line[i] != delimiter_) {
        fail_at(number, i + 1, "a delimiter (" + std::string(delimiter_ == '\t' ? "a tab" : quoted({&delimiter_, 1})) +
                                   ") or the line's end was expected after the quoted cell");
      }
    } else {
      const std::size_t start = i;
      const auto stop = line.find(delimiter_, i);
      i = stop == std::string_view::npos ? line.size() : stop;
      std::size_t last = i;
      while (last > start && line[last - 1] == ' ') --last;
      cells_.push_back(line.substr(start, last - start));
    }
    if (i >= line.size()) break;
    ++i;  // the delimiter
  }
}

std::string TableReader::cell_place(std::size_t k) const {
  return "cell " + std::to_string(k + 1) + (names_[k].empty() ? "" : " (" + names_[k] + ")");
}

std::size_t TableReader::column_named(const std::string& reference, const char* option) const {
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (names_[k] == reference) return k;  // the first of columns of one name
  }
  if (!reference.empty() && reference.size() < 6 && reference.find_first_not_of("0123456789") == std::string::npos) {
    const std::size_t k = std::stoul(reference);
    if (k >= 1 && k <= names_.size()) return k - 1;
  }
  std::string list;
  for (std::size_t k = 0; k < names_.size(); ++k) {
    list += (k == 0 ? "" : ", ") + std::to_string(k + 1) + (names_[k].empty() ? "" : " " + names_[k]);
  }
  fail(std::string(option) + " " + reference + ": the table has no such column; its columns are " + list);
}

void TableReader::start(long number) {
  const ImportOptions& options = state_.options;
  // R's write.table output names every column but the row names.
  if (cells_.size() == names_.size() + 1) names_.insert(names_.begin(), "");
  if (cells_.size() != names_.size()) {
    fail("line " + std::to_string(number) + ": the first row has " + std::to_string(cells_.size()) +
         " cells, the header row " + std::to_string(names_.size()));
  }
  const std::size_t n = names_.size();
  roles_.assign(n, Role::group);
  slots_.assign(n, 0);
  if (names_[0].empty()) roles_[0] = Role::ignored;  // row names

  std::size_t count = kNone;
  if (!options.count.empty()) {
    count = column_named(options.count, "--count");
    roles_[count] = Role::count;
  }
  if (!options.group.empty()) {
    const auto equals = options.group.find('=');
    if (equals != std::string::npos) {
      selector_ = column_named(options.group.substr(0, equals), "--group");
      level_ = options.group.substr(equals + 1);
      if (selector_ == count) fail("--group " + options.group + ": that column is the count column (--count)");
    }
  }

  // A one-character cell holds a period's code when it is a digit or ".", or a code the map names.
  const auto one_code = [&](char c) {
    return (c >= '0' && c <= '9') || c == '.' ||
           (state_.codes.given() && state_.codes.of(static_cast<unsigned char>(c)) != Code::unknown);
  };
  // A cell can hold a history when it has two codes or more: digits, "." and the codes the map names.
  const auto history_like = [&](std::string_view cell) {
    return cell.size() >= 2 && std::all_of(cell.begin(), cell.end(), one_code);
  };
  const auto takes = [&](std::size_t k) { return roles_[k] == Role::group && k != selector_; };
  history_ = kNone;
  if (!options.history.empty()) {
    const auto dash = options.history.find('-', 1);
    bool range = false;
    if (dash != std::string::npos) {
      range = std::none_of(names_.begin(), names_.end(), [&](const std::string& name) { return name == options.history; });
    }
    if (range) {
      const std::size_t first = column_named(options.history.substr(0, dash), "--history");
      const std::size_t last = column_named(options.history.substr(dash + 1), "--history");
      if (first > last) fail("--history " + options.history + ": the first period's column comes after the last's");
      for (std::size_t k = first; k <= last; ++k) periods_.push_back(k);
    } else {
      history_ = column_named(options.history, "--history");
    }
  } else {
    std::vector<std::size_t> candidates;
    for (std::size_t k = 0; k < n; ++k) {
      if (takes(k) && history_like(cells_[k])) candidates.push_back(k);
    }
    const auto narrow = [&](auto keep) {
      std::vector<std::size_t> kept;
      for (const std::size_t k : candidates) {
        if (keep(cells_[k])) kept.push_back(k);
      }
      if (!kept.empty()) candidates = kept;
    };
    if (candidates.size() > 1) {
      // A count is a plain number: a leading 0 or a "." is a history's.
      narrow([](std::string_view cell) { return cell[0] == '0' || !is_number(cell); });
    }
    if (candidates.size() > 1) {
      narrow([](std::string_view cell) { return cell.find_first_not_of("01") == std::string_view::npos; });
    }
    if (candidates.size() > 1) {
      // Still several: a column named for histories ("ch", "history", "capture_history", ...).
      std::vector<std::size_t> named;
      for (const std::size_t k : candidates) {
        std::string name = names_[k];
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "ch" || name == "eh" || name.find("hist") != std::string::npos) named.push_back(k);
      }
      if (named.size() == 1) candidates = named;
    }
    if (candidates.size() > 1) {
      std::string list;
      for (const std::size_t k : candidates) list += (list.empty() ? "" : ", ") + std::to_string(k + 1) + " " + names_[k];
      fail("line " + std::to_string(number) + ": more than one column could hold the histories (" + list +
           "); name it with --history");
    }
    if (candidates.size() == 1) {
      history_ = candidates[0];
    } else {
      for (std::size_t k = 0; k < n; ++k) {
        if (takes(k) && cells_[k].size() == 1 && one_code(cells_[k][0])) periods_.push_back(k);
      }
      if (periods_.empty()) {
        fail("line " + std::to_string(number) +
             ": no column holds capture histories (a string of codes, e.g. 0110) and no column holds one "
             "code per period; name the history column with --history COLUMN, or the period columns with "
             "--history FIRST-LAST");
      }
    }
  }
  if (history_ != kNone) {
    if (history_ == count || history_ == selector_ || roles_[history_] == Role::ignored) {
      fail("--history " + options.history + ": that column is taken by another option or holds row names");
    }
    roles_[history_] = Role::history;
    state_.set_periods(cells_[history_].size(), number, cell_columns_[history_]);
  } else {
    for (const std::size_t k : periods_) {
      if (roles_[k] != Role::group || k == selector_) {
        fail("--history " + options.history + ": column " + std::to_string(k + 1) + " is taken by another option");
      }
      roles_[k] = Role::period;
    }
    state_.set_periods(periods_.size(), number, cell_columns_[periods_.front()]);
  }

  // Count columns: the one --count names; else, beside a history column, every column of whole numbers.
  if (count != kNone) count_columns_.push_back(count);
  if (count == kNone && history_ != kNone) {
    for (std::size_t k = 0; k < n; ++k) {
      if (takes(k) && is_number(cells_[k])) {
        roles_[k] = Role::count;
        count_columns_.push_back(k);
      }
    }
  }
  std::vector<std::string> count_names;
  for (std::size_t c = 0; c < count_columns_.size(); ++c) {
    slots_[count_columns_[c]] = c;
    count_names.push_back(names_[count_columns_[c]].empty() ? std::to_string(count_columns_[c] + 1)
                                                            : names_[count_columns_[c]]);
  }
  values_.assign(count_columns_.size(), 0);
  state_.counts.set_columns(std::move(count_names));
  for (std::size_t k = 0; k < n; ++k) {
    if (roles_[k] != Role::group) continue;
    slots_[k] = groups_.size();
    groups_.emplace_back();
    groups_.back().column = k;
  }
  // Only once the groups stand where they stay: a map's end moves with the map.
  for (auto& group : groups_) group.last = group.levels.end();
  if (selector_ != kNone && roles_[selector_] != Role::group) {
    fail("--group " + options.group + ": that column is not a group column");
  }
  started_ = true;
}

bool TableReader::read(std::string_view line, long number) {
  if (names_.empty()) {
    delimiter_ = table_delimiter(line);
    if (delimiter_ == 0) {
      fail("line " + std::to_string(number) +
           ": a table's header row needs its column names separated by commas, semicolons or tabs");
    }
    split(line, number);
    for (const auto cell : cells_) names_.emplace_back(cell);
    ++state_.header_lines;
    return false;
  }
  split(line, number);
  if (!started_) start(number);
  if (cells_.size() != names_.size()) {
    fail_at(number, 1, "this row has " + std::to_string(cells_.size()) + " cells, the header row " +
                           std::to_string(names_.size()) + (names_[0].empty() ? " (with the row names)" : ""));
  }
  std::uint64_t caught = 0;
  bool lost_code = false;
  const auto read_code = [&](std::string_view code, std::size_t column) {
    state_.code_counts.count(code);
    const Code meaning = state_.codes.of(code);
    if (meaning == Code::unknown) state_.code_counts.unknown(code, number, column, state_.codes);
    caught = caught << 1 | static_cast<std::uint64_t>(meaning >= Code::caught);
    lost_code |= meaning == Code::lost;
  };
  if (history_ != kNone) {
    const std::string_view history = cells_[history_];
    if (history.size() != static_cast<std::size_t>(state_.periods)) {
      state_.fail_length(history.size(), number, cell_columns_[history_]);
    }
    for (std::size_t i = 0; i < history.size(); ++i) {
      const auto c = static_cast<unsigned char>(history[i]);
      state_.code_counts.count(c);
      const Code meaning = state_.codes.of(c);
      if (meaning == Code::unknown) {
        state_.code_counts.unknown(history.substr(i, 1), number, cell_columns_[history_] + i, state_.codes);
      }
      caught = caught << 1 | static_cast<std::uint64_t>(meaning >= Code::caught);
      lost_code |= meaning == Code::lost;
    }
  } else {
    for (const std::size_t k : periods_) {
      if (cells_[k].empty()) fail_at(number, cell_columns_[k], cell_place(k) + " holds no code");
      read_code(cells_[k], cell_columns_[k]);
    }
  }
  for (std::size_t c = 0; c < count_columns_.size(); ++c) {
    const std::size_t k = count_columns_[c];
    if (!read_count(cells_[k], values_[c])) {
      fail_at(number, cell_columns_[k], cell_place(k) + ": a count (a whole number of animals, negative for animals "
                                        "lost) was expected, not \"" + shown_code(cells_[k]) + "\"");
    }
  }
  std::int64_t released = 0;
  std::int64_t lost = 0;
  state_.counts.take(values_.data(), released, lost);
  const std::int64_t animals = released + lost;
  if (selector_ != kNone && cells_[selector_] != level_) {
    released = 0;
    lost = 0;
  } else {
    ++selected_rows_;
  }
  for (auto& group : groups_) {
    const std::string_view level = cells_[group.column];
    // Rows of one level often follow each other: the last level found is tried first.
    auto found = group.last != group.levels.end() && group.last->first == level ? group.last : group.levels.find(level);
    if (found == group.levels.end()) {
      if (group.levels.size() >= kMaxLevels) {
        group.too_many = true;
        continue;
      }
      found = group.levels.emplace(std::string(level), 0).first;
    }
    found->second += animals;
    group.last = found;
  }
  ++state_.data_lines;
  state_.add(number, caught, lost_code, released, lost);
  return true;
}

void TableReader::finish() {
  if (selector_ != kNone && selected_rows_ == 0 && started_) {
    std::string list;
    for (const auto& group : groups_) {
      if (group.column != selector_) continue;
      for (const auto& [level, animals] : group.levels) list += (list.empty() ? "" : ", ") + quoted(level);
    }
    fail("--group " + state_.options.group + ": no row has " + quoted(level_) + " in column " +
         names_[selector_] + "; its values are " + list);
  }
}

std::string TableReader::describe() const {
  std::string text = "a table (";
  text += delimiter_ == '\t' ? "tab" : delimiter_ == ';' ? "semicolon" : "comma";
  text += "-separated), ";
  if (history_ != kNone) {
    text += "history column " + std::to_string(history_ + 1) + " (" + names_[history_] + ")";
  } else if (!periods_.empty()) {
    text += "one column per period (" + std::to_string(periods_.front() + 1) + "-" +
            std::to_string(periods_.back() + 1) + ")";
  }
  if (!names_.empty() && names_[0].empty()) text += ", row names";
  return text;
}

std::string TableReader::groups() const {
  std::string text;
  for (const auto& group : groups_) {
    if (!text.empty()) text += "; ";
    text += names_[group.column].empty() ? "column " + std::to_string(group.column + 1) : names_[group.column];
    text += ":";
    if (group.too_many) {
      text += " more than " + std::to_string(kMaxLevels) + " values, not listed";
      continue;
    }
    for (const auto& [level, animals] : group.levels) {
      text += ' ';
      text += quoted(level);
      text += ' ';
      text += with_commas(animals);
    }
    if (group.column == selector_) {
      text += " (";
      text += quoted(level_);
      text += " chosen)";
    }
  }
  return text;
}

}  // namespace obrantis::import
