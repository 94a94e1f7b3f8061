/*
 * Reads a table of capture histories row by row and works out which columns hold them: one column
 * of code strings, or adjacent columns of one code per period. start gives columns their roles
 * from the options and may find a count column by its name. read counts each unread or group
 * column's values by animals, then either tallies the row at once (reading already fixed) or
 * updates each column's facts and keeps the row merged by its relevant cells. finish decides the
 * reading if still open, replays the kept rows through tally, and asks for a group level when one
 * is needed. The per-column vectors roles_, why_, facts_ and levels_ are shared by every step, so
 * start must run before read, and finish after the last row.
 */
#include "import/history_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/failure.h"
#include "core/quoting.h"
#include "import/choice.h"
#include "import/shape_reader.h"

namespace obrantis::import {
namespace {

// Once a column holds this many distinct values, read stops counting its values and marks it
// too_many.
constexpr std::size_t kMaxLevels = 50;   ///< levels kept of a column not read
// groups() lists no column with more distinct values than this.
constexpr std::size_t kListedLevels = 20;
// note_code keeps at most this many distinct codes; any further new code only sets the "more"
// flag.
constexpr std::size_t kKeptCodes = 12;

// Drops spaces, underscores and dots and lowercases the rest, so "Freq." and "f_r_e_q" both become
// "freq".
std::string lowered(std::string_view text) {
  std::string low;
  for (const char c : text) {
    if (c != ' ' && c != '_' && c != '.') low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return low;
}

// Matches names such as "N", "Count" or "FREQ." after lowering.
bool count_name(std::string_view name) {
  const std::string low = lowered(name);
  return low == "freq" || low == "frequency" || low == "count" || low == "n";
}

// "CH" matches, and so does "Capture_History", which lowers to "capturehistory" and contains
// "hist".
bool history_name(std::string_view name) {
  const std::string low = lowered(name);
  return low == "ch" || low == "eh" || low.find("hist") != std::string::npos;
}

bool missing_mark(std::string_view cell) { return cell.empty() || cell == "NA" || cell == "." || cell == "-"; }

/// What a column's name is made of, so that period columns named alike (1998, 1999; t1, t2) are told from
/// a column named otherwise beside them: the name without its trailing digits, and whether it had any.
std::string name_kind(std::string_view name) {
  // Worked examples: "t12" gives "t#", "1998" gives "#", and "sex" gives "sex", so t1 and t2 match
  // each other but not sex.
  std::size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])) != 0) --end;
  return std::string(name.substr(0, end)) + (end < name.size() ? "#" : "");
}

// A code already kept is ignored, so a column of "0" and "1" keeps two codes however many rows it
// has.
void note_code(std::vector<std::string>& codes, bool& more, std::string_view code) {
  if (std::find(codes.begin(), codes.end(), code) != codes.end()) return;
  if (codes.size() == kKeptCodes) {
    more = true;
    return;
  }
  codes.emplace_back(code);
}

}  // namespace

std::size_t HistoryTable::column_named(const std::string& reference, const std::string& option) const {
  return import::column_named(names_, reference, option);
}

std::string HistoryTable::column_words(std::size_t k) const { return import::column_words(names_, k); }

// Order matters: count, then group, then lost, then the count guessed by name, then history; each
// claim fails on a column an earlier step took.
void HistoryTable::start(const std::vector<std::string>& names) {
  const ImportOptions& options = state_.options;
  const OptionNames& words = options.names;
  names_ = names;
  const std::size_t n = names_.size();
  roles_.assign(n, ColumnRole::not_read);
  given_.assign(n, false);
  why_.assign(n, "");
  facts_.assign(n, Facts{});
  levels_.assign(n, Levels{});
  // The empty first name marks row names; the column stays not_read, but its non-empty why_ keeps
  // it out of every inferred reading and out of groups().
  if (n > 1 && names_[0].empty()) why_[0] = "row names";

  // A counts option is refused here; a table's count column comes only from the count option or a
  // column's name.
  if (!options.counts.empty()) {
    fail(words.counts + " " + options.counts + ": the columns after a history string are counted in files of "
         "history strings; a table's count column is named with " + words.count);
  }
  // Fails when a column already has a role, so for example a lost option naming the count column
  // stops the import.
  const auto claim = [&](std::size_t k, ColumnRole role, const std::string& option) {
    if (roles_[k] != ColumnRole::not_read) {
      fail(option + ": column " + column_words(k) + " is the " + std::string(role_name(roles_[k])) + " column already");
    }
    roles_[k] = role;
    given_[k] = true;
  };
  // "none" names no column, and because the name guess below runs only for an empty option, it
  // also turns that guess off.
  if (!options.count.empty() && options.count != "none") {
    count_ = column_named(options.count, words.count);
    claim(count_, ColumnRole::count, words.count + " " + options.count);
  }
  if (!options.group.empty()) {
    const auto equals = options.group.find('=');
    const std::string column = options.group.substr(0, equals);
    const std::size_t k = column_named(column, words.group);
    // Without '=' the column only becomes asked_group_: it stays not_read, its values are counted,
    // and finish asks which level to take.
    if (equals == std::string::npos) {
      if (k == count_) fail(words.group + " " + options.group + ": that column is the count column");
      asked_group_ = k;
    } else {
      // With COLUMN=LEVEL the column gets the group role, and tally skips every row whose cell
      // differs from the level.
      selector_ = k;
      level_ = options.group.substr(equals + 1);
      claim(k, ColumnRole::group, words.group + " " + options.group);
      why_[k] = "level " + quoted(level_);
    }
  }
  if (!options.lost.empty()) {
    const auto equals = options.lost.find('=');
    // The lost option needs '=', since tally compares each row's cell to the value after it.
    if (equals == std::string::npos) {
      fail(words.lost + " " + options.lost + ": write COLUMN=VALUE, the value that marks animals not released");
    }
    lost_column_ = column_named(options.lost.substr(0, equals), words.lost);
    lost_value_ = options.lost.substr(equals + 1);
    claim(lost_column_, ColumnRole::lost, words.lost + " " + options.lost);
    why_[lost_column_] = "value " + quoted(lost_value_);
  }
  // Only unread columns are considered; exactly one match becomes the count column, no match
  // leaves one animal per row, and two or more fail.
  if (options.count.empty()) {
    std::vector<std::size_t> named;
    for (std::size_t k = 0; k < n; ++k) {
      if (roles_[k] == ColumnRole::not_read && count_name(names_[k])) named.push_back(k);
    }
    if (named.size() == 1) {
      count_ = named[0];
      roles_[count_] = ColumnRole::count;
      why_[count_] = "its name";
    } else if (named.size() > 1) {
      std::string list;
      for (const std::size_t k : named) list += (list.empty() ? "" : ", ") + column_words(k);
      fail("the columns " + list + " are each named as a count column; name the one that holds the animals of "
           "each row with " + words.count + " COLUMN");
    }
  }

  if (!options.history.empty()) {
    Reading reading;
    // The dash is looked for from the second character on, and the option is split as FIRST-LAST
    // only when no column has the whole option as its name; "t1-t6" with no such column gives t1
    // and t6.
    const auto dash = options.history.find('-', 1);
    const bool range = dash != std::string::npos &&
                       std::none_of(names_.begin(), names_.end(), [&](const std::string& name) { return name == options.history; });
    if (range) {
      const std::size_t first = column_named(options.history.substr(0, dash), words.history);
      const std::size_t last = column_named(options.history.substr(dash + 1), words.history);
      if (first > last) fail(words.history + " " + options.history + ": the first period's column comes after the last's");
      for (std::size_t k = first; k <= last; ++k) reading.columns.push_back(k);
    } else {
      reading.columns.push_back(column_named(options.history, words.history));
      reading.strings = true;
    }
    for (const std::size_t k : reading.columns) claim(k, ColumnRole::history, words.history + " " + options.history);
    // A range whose first and last column are the same is read as one column of history strings.
    if (!reading.strings && reading.columns.size() < 2) reading.strings = true;
    // A reading named by the options is fixed now, so read tallies every row as it comes and keeps
    // none.
    take(reading, true);
  }
}

// Fixes the reading; a given reading leaves why_ empty, an inferred one records the reason it was
// chosen.
void HistoryTable::take(const Reading& reading, bool given) {
  reading_ = reading;
  decided_ = true;
  for (const std::size_t k : reading_.columns) {
    roles_[k] = ColumnRole::history;
    given_[k] = given;
    why_[k] = given ? "" : reading.why;
  }
}

// Facts only ever go from true to false, and only for unread columns, so a column rejected by one
// row stays rejected.
void HistoryTable::gather(std::span<const std::string_view> cells) {
  const CodeMap& map = state_.codes;
  const auto code_char = [&](char c) {
    // A code character is a digit, '.', or, when a code map is given, any character the map knows.
    return (c >= '0' && c <= '9') || c == '.' || (map.given() && map.of(static_cast<unsigned char>(c)) != Code::unknown);
  };
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (roles_[k] != ColumnRole::not_read) continue;
    Facts& f = facts_[k];
    const std::string_view cell = cells[k];
    // Example: "0110" sets length 4; a later "011" has another length and turns strings off for
    // good.
    if (f.strings) {
      const bool fits = cell.size() >= 2 && (f.length == 0 || cell.size() == f.length) &&
                        std::all_of(cell.begin(), cell.end(), code_char);
      if (fits) {
        f.length = cell.size();
        for (const char c : cell) note_code(f.codes, f.more_codes, {&c, 1});
      } else {
        f.strings = false;
      }
    }
    // Missing marks keep a column's one-code shape; "NA" is also noted so candidate labels can
    // list it.
    if (f.cells) {
      if (missing_mark(cell)) {
        if (cell == "NA") note_code(f.codes, f.more_codes, cell);
      } else if ((cell.size() == 1 && code_char(cell[0])) || (map.given() && map.of(cell) != Code::unknown)) {
        f.any_code = true;
        note_code(f.codes, f.more_codes, cell);
      } else {
        f.cells = false;
      }
    }
    // Codes only serve the labels of candidate readings, so they are dropped once neither shape
    // fits.
    if (!f.strings && !f.cells && f.codes.size() != 0) {
      f.codes.clear();
      f.more_codes = false;
    }
  }
}

// Merges the codes of all the columns (at most twelve kept), sorts them by length, then text, and
// writes runs of consecutive digits as ranges: {0,1,2,NA} gives "codes 0-2 and NA"; {0,1} alone
// gives "codes 0 and 1 only".
std::string HistoryTable::codes_words(const std::vector<std::size_t>& columns) const {
  std::vector<std::string> codes;
  bool more = false;
  for (const std::size_t k : columns) {
    for (const auto& code : facts_[k].codes) note_code(codes, more, code);
    more |= facts_[k].more_codes;
  }
  std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  if (!more && std::all_of(codes.begin(), codes.end(), [](const std::string& c) { return c == "0" || c == "1"; })) {
    return "codes 0 and 1 only";
  }
  std::string text = "codes ";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A run of consecutive digits is written first-last.
    std::size_t j = i;
    while (j + 1 < codes.size() && codes[j].size() == 1 && codes[j + 1].size() == 1 &&
           std::isdigit(static_cast<unsigned char>(codes[j][0])) != 0 && codes[j + 1][0] == codes[j][0] + 1) {
      ++j;
    }
    // " and " goes before the last item or before a run that ends the list; {0,1,NA} traces to "0,
    // 1 and NA".
    if (i != 0) text += i + 1 == codes.size() || (j + 1 == codes.size() && j > i) ? " and " : ", ";
    text += j > i + 1 ? shown(codes[i]) + "-" + shown(codes[j]) : shown(codes[i]);
    // A run of exactly two digits is written as a pair, "0, 1", not as a range.
    if (j == i + 1) text += ", " + shown(codes[j]);
    i = j;
  }
  if (more) text += " and more";
  return text;
}

// Collects every reading that all rows so far allow; add drops a reading equal to one already
// listed.
void HistoryTable::decide() {
  const std::size_t n = names_.size();
  std::vector<Reading> readings;
  const auto add = [&](Reading reading) {
    for (const auto& other : readings) {
      if (other.columns == reading.columns && other.strings == reading.strings) return;
    }
    readings.push_back(std::move(reading));
  };
  // With no data row no reading is added, which leads to the failure for a header without rows.
  const bool any_row = rows_ != 0;
  for (std::size_t k = 0; k < n && any_row; ++k) {
    if (roles_[k] == ColumnRole::not_read && why_[k].empty() && facts_[k].strings && facts_[k].length >= 2) {
      add({{k}, true, "strings of codes of one length in every row"});
    }
  }
  // Runs of adjacent columns of one code each; within a run, each stretch of columns named alike
  // (1998, 1999; t1, t2) is a reading too, so a column of sex codes beside them is never read as a
  // period unasked.
  const auto period_column = [&](std::size_t k) {
    return any_row && roles_[k] == ColumnRole::not_read && why_[k].empty() && facts_[k].cells && facts_[k].any_code;
  };
  // Each maximal run of adjacent one-code columns of two or more becomes a reading; k jumps past
  // the run.
  for (std::size_t k = 0; k < n;) {
    if (!period_column(k)) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < n && period_column(end)) ++end;
    const auto stretches = [&](auto same) {
      for (std::size_t a = k; a < end;) {
        std::size_t b = a + 1;
        while (b < end && same(a, b)) ++b;
        // A stretch needs two columns or more and must be shorter than the run, which is already a
        // reading; names g, t1, t2, t3 give kinds g, t#, t#, t#, so t1-t3 is a second reading.
        if (b - a >= 2 && b - a < end - k) {
          Reading part;
          for (std::size_t c = a; c < b; ++c) part.columns.push_back(c);
          part.why = "columns of one code each";
          add(part);
        }
        a = b;
      }
    };
    if (end - k >= 2) {
      Reading run;
      for (std::size_t c = k; c < end; ++c) run.columns.push_back(c);
      run.why = "columns of one code each";
      add(run);
      stretches([&](std::size_t a, std::size_t b) { return name_kind(names_[a]) == name_kind(names_[b]); });
    }
    k = end;
  }
  // A string column named for histories settles the choice only when exactly one such reading
  // exists.
  if (readings.size() > 1) {
    // A history column named for histories ("ch", "history", ...) is the one.
    std::vector<Reading> named;
    for (const auto& reading : readings) {
      if (reading.strings && history_name(names_[reading.columns[0]])) named.push_back(reading);
    }
    if (named.size() == 1) {
      named[0].why += ", and its name";
      readings = named;
    }
  }
  const OptionNames& words = state_.options.names;
  // Without rows the failure names the empty table; otherwise it names each option that could
  // state the reading.
  if (readings.empty()) {
    if (rows_ == 0) fail("the table has a header row and no row of data");
    std::string message =
        "no column holds capture histories in every row (strings of codes of one length, e.g. 0110) and no two "
        "adjacent columns hold one code each in every row";
    message += "; name the history column with " + words.history + " COLUMN, or the period columns with " +
               words.history + " FIRST-LAST; if each row is one capture, name the animal's and the occasion's columns "
               "with " + words.id + " and " + words.occasion;
    fail(message);
  }
  // Each candidate's value is what the history option would take: a string column's name, or its
  // 1-based number when the name is empty or shared; a run is written "first-last", 1-based.
  if (readings.size() > 1) {
    ImportChoice choice;
    choice.kind = ChoiceKind::history_columns;
    std::string list;
    for (const auto& reading : readings) {
      ChoiceCandidate candidate;
      const std::size_t first = reading.columns.front();
      const std::size_t last = reading.columns.back();
      if (reading.strings) {
        candidate.value = names_[first].empty() || std::count(names_.begin(), names_.end(), names_[first]) > 1
                              ? std::to_string(first + 1) : names_[first];
        candidate.label = "column " + column_words(first) + ", history strings of " +
                          std::to_string(facts_[first].length) + " codes (" + codes_words(reading.columns) + ")";
      } else {
        candidate.value = std::to_string(first + 1) + "-" + std::to_string(last + 1);
        candidate.label = "columns " + candidate.value + " (" + shown(names_[first]) + " to " + shown(names_[last]) +
                          "), " + std::to_string(reading.columns.size()) + " periods (" + codes_words(reading.columns) + ")";
      }
      candidate.animals = rows_;
      candidate.place = place(first_row_, first);
      list += (list.empty() ? "" : "; ") + candidate.label;
      choice.candidates.push_back(std::move(candidate));
    }
    ask("more than one reading fits every row of the table: " + list, std::move(choice));
  }
  // given is false, so the chosen reading's why is recorded for describe.
  take(readings[0], false);
}

// Example: "-3" gives -3, meaning three lost animals, if read_count accepts it; a cell it rejects
// stops the import with the row and column.
std::int64_t HistoryTable::animals_of(std::string_view cell, long row) const {
  std::int64_t value = 0;
  if (!read_count(cell, value)) {
    fail(place(row, count_) + ": a count (a whole number of animals, negative for animals lost, at most "
         "2147483647) was expected, not " + quoted(cell));
  }
  return value;
}

void HistoryTable::read(std::span<const std::string_view> cells, long row) {
  if (first_row_ == 0) first_row_ = row;
  ++rows_;
  // No count column means each row is one animal.
  const std::int64_t animals = count_ == kNone ? 1 : animals_of(cells[count_], row);
  // Value counts use the size without sign, so lost animals count toward a level as well.
  const std::int64_t total = animals < 0 ? -animals : animals;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (roles_[k] != ColumnRole::not_read && roles_[k] != ColumnRole::group) continue;
    Levels& levels = levels_[k];
    if (levels.too_many) continue;
    auto found = levels.animals.find(cells[k]);
    if (found == levels.animals.end()) {
      if (levels.animals.size() == kMaxLevels) {
        levels.too_many = true;
        continue;
      }
      found = levels.animals.emplace(std::string(cells[k]), 0).first;
    }
    found->second += total;
  }
  // Until the reading is fixed a row cannot be tallied; its facts are gathered and, unless the
  // first row settles the reading, it is kept.
  if (decided_) {
    tally(cells, row, animals);
    return;
  }
  gather(cells);
  // Tried on the first row only; if it succeeds, that row is tallied right away and no row is ever
  // kept.
  if (rows_ == 1 && take_sole_reading()) {
    tally(cells, row, animals);
    return;
  }
  keep(cells, row);
}

bool HistoryTable::take_sole_reading() {
  // Readings only lose columns as rows come, except that a run of columns of one code each can
  // split in two. So when the first row allows one column of history strings and no such run,
  // that column is the only reading the file can have: it is read as the rows come, and a later
  // row that does not fit it (another length, a code without a meaning) is a fault of that row.
  std::size_t sole = kNone;
  // Two string columns, or any two adjacent one-code columns, leave more than one possible
  // reading, so nothing is taken.
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (roles_[k] != ColumnRole::not_read || !why_[k].empty()) continue;
    const Facts& f = facts_[k];
    if (f.strings && f.length >= 2) {
      if (sole != kNone) return false;
      sole = k;
    }
    const bool period = f.cells && f.any_code;
    const bool next_period = k + 1 < names_.size() && roles_[k + 1] == ColumnRole::not_read && why_[k + 1].empty() &&
                             facts_[k + 1].cells && facts_[k + 1].any_code;
    if (period && next_period) return false;
  }
  if (sole == kNone) return false;
  // given is false, so the reason appears in why_ like any inferred reading.
  take({{sole}, true, "strings of codes of one length in every row"}, false);
  return true;
}

// Each cell is prefixed by its 4-byte size in native byte order, so "ab","c" and "a","bc" give
// different keys.
void HistoryTable::add_cell(std::string& key, std::string_view cell) {
  const auto size = static_cast<std::uint32_t>(cell.size());
  key.append(reinterpret_cast<const char*>(&size), sizeof size);
  key += cell;
}

// Keeps the columns with a role (count, group, lost, history) and those whose facts still allow
// histories; the key cells follow this order.
void HistoryTable::set_kept_columns() {
  kept_columns_.clear();
  for (std::size_t k = 0; k < names_.size(); ++k) {
    const bool chosen = roles_[k] != ColumnRole::not_read;
    const bool may_hold_histories = why_[k].empty() && (facts_[k].strings || facts_[k].cells);
    if (chosen || may_hold_histories) kept_columns_.push_back(k);
  }
}

void HistoryTable::keep(std::span<const std::string_view> cells, long row) {
  // On the first kept row kept_order_ is empty, so the kept columns are computed here before any
  // key is built.
  bool dropped = kept_order_.empty();
  for (const std::size_t k : kept_columns_) {
    // gather has already seen this row, so a column ruled out by it is noticed here.
    dropped |= roles_[k] == ColumnRole::not_read && !facts_[k].strings && !facts_[k].cells;
  }
  if (dropped) {
    // A column that can no longer hold histories leaves the keys: the rows kept so far are merged again.
    const std::vector<std::size_t> before = kept_columns_;
    set_kept_columns();
    std::unordered_map<std::string, Kept> merged;
    std::vector<std::pair<const std::string*, Kept*>> order;
    // Each old key is walked over the previous columns and only cells of still-kept columns are
    // copied; the new columns are a subset in the same order, so next advances in step.
    for (const auto& [old_key, kept] : kept_order_) {
      key_.clear();
      std::size_t at = 0;
      std::size_t next = 0;
      for (const std::size_t k : before) {
        std::uint32_t size = 0;
        std::memcpy(&size, old_key->data() + at, sizeof size);
        at += sizeof size;
        if (next < kept_columns_.size() && kept_columns_[next] == k) {
          add_cell(key_, std::string_view(*old_key).substr(at, size));
          ++next;
        }
        at += size;
      }
      // The first old entry for a key supplies first_row, and later ones only add their rows.
      auto [entry, added] = merged.try_emplace(key_, *kept);
      if (added) {
        order.emplace_back(&entry->first, &entry->second);
      } else {
        entry->second.rows += kept->rows;
      }
    }
    kept_ = std::move(merged);
    kept_order_ = std::move(order);
  }
  key_.clear();
  for (const std::size_t k : kept_columns_) add_cell(key_, cells[k]);
  // A new combination starts with this row as its first row and zero rows, counted up just below.
  auto [entry, added] = kept_.try_emplace(key_, Kept{row, 0});
  ++entry->second.rows;
  // kept_order_ points at map elements, which stay put as the map rehashes, and it records
  // first-seen order for the replay.
  if (added) kept_order_.emplace_back(&entry->first, &entry->second);
}

// Counts the line, skips rows of another group level, splits negative counts into lost animals,
// and hands one packed history to state_.add.
void HistoryTable::tally(std::span<const std::string_view> cells, long row, std::int64_t animals) {
  ++state_.data_lines;
  if (selector_ != kNone && cells[selector_] != level_) {
    ++state_.other_group_rows;
    return;
  }
  ++selected_rows_;
  std::int64_t released = animals;
  std::int64_t lost = 0;
  if (released < 0) {
    lost = -released;
    released = 0;
  }
  released_ += released;
  lost_ += lost;
  // A row is a loss when the lost column holds the value, or when any of its codes means lost.
  const bool lost_row = lost_column_ != kNone && cells[lost_column_] == lost_value_;
  std::uint64_t caught = 0;
  bool lost_code = lost_row;
  const auto read_code = [&](std::string_view code, std::size_t k) {
    const Code meaning = state_.codes.of(code);
    // One-character codes are counted by byte, longer codes with their meaning.
    if (code.size() == 1) {
      state_.code_counts.count(static_cast<unsigned char>(code[0]));
    } else {
      state_.code_counts.count(code, meaning);
    }
    if (meaning == Code::unknown) state_.code_counts.unknown(code, place(row, k));
    // Each period shifts earlier ones left, so period 1 ends highest; if 1 means caught and 0 does
    // not, "0110" gives binary 0110, 6.
    caught = caught << 1 | static_cast<std::uint64_t>(meaning >= Code::caught);
    lost_code |= meaning == Code::lost;
  };
  if (reading_.strings) {
    const std::size_t k = reading_.columns[0];
    const std::string_view history = cells[k];
    // The first history sets the number of periods; every later one must have as many codes.
    if (state_.periods == 0) state_.set_periods(history.size(), row, k + 1);
    if (history.size() != static_cast<std::size_t>(state_.periods)) {
      fail(place(row, k) + ": a history of " + std::to_string(history.size()) + " codes (" + quoted(history) +
           "), but the history on " + state_.options.names.row + " " + std::to_string(state_.first_history_line) +
           " has " + std::to_string(state_.periods) + " (every history needs one code per period)");
    }
    for (std::size_t i = 0; i < history.size(); ++i) read_code(history.substr(i, 1), k);
  } else {
    // For period columns the number of periods is the number of columns.
    if (state_.periods == 0) state_.set_periods(reading_.columns.size(), row, reading_.columns.front() + 1);
    for (const std::size_t k : reading_.columns) {
      if (cells[k].empty()) fail(place(row, k) + ": the cell holds no code");
      read_code(cells[k], k);
    }
  }
  state_.add(row, caught, lost_code, released, lost);
}

// Kept rows are rebuilt from their keys; columns outside the key stay empty views, which tally
// never reads because count, group and lost columns are all kept.
void HistoryTable::finish() {
  if (!decided_) decide();
  if (!kept_order_.empty()) {
    std::vector<std::string_view> cells(names_.size());
    for (const auto& [key, kept] : kept_order_) {
      std::size_t at = 0;
      for (const std::size_t k : kept_columns_) {
        std::uint32_t size = 0;
        std::memcpy(&size, key->data() + at, sizeof size);
        at += sizeof size;
        cells[k] = std::string_view(*key).substr(at, size);
        at += size;
      }
      const std::int64_t animals = count_ == kNone ? 1 : animals_of(cells[count_], kept->first_row);
      // A combination seen on several rows is tallied once per row, each under its first row's
      // number.
      for (std::int64_t n = 0; n < kept->rows; ++n) tally(cells, kept->first_row, animals);
    }
    kept_order_.clear();
    // Swapping with an empty map frees the buckets as well as the entries.
    std::unordered_map<std::string, Kept>().swap(kept_);
  }
  const OptionNames& words = state_.options.names;
  // Candidates come in the map's sorted level order, and each missing-mark level is flagged.
  const auto levels_choice = [&](std::size_t k) {
    ImportChoice choice;
    choice.kind = ChoiceKind::group_level;
    choice.subject = names_[k].empty() ? std::to_string(k + 1) : names_[k];
    std::string list;
    for (const auto& [level, animals] : levels_[k].animals) {
      choice.candidates.push_back({level, quoted(level), animals, 0, "", missing_mark(level)});
      list += (list.empty() ? "" : ", ") + quoted(level) + " (" + with_commas(animals) +
              (animals == 1 ? " animal)" : " animals)");
    }
    if (levels_[k].too_many) list += " and more (over " + std::to_string(kMaxLevels) + " values)";
    return std::pair{std::move(choice), list};
  };
  // A group named without a level always leads to a question once all rows are read.
  if (asked_group_ != kNone) {
    auto [choice, list] = levels_choice(asked_group_);
    ask(state_.options.names.group + " " + state_.options.group + ": the rows of column " + column_words(asked_group_) +
            " hold " + list + ", and a level is needed to take the rows of one group",
        std::move(choice));
  }
  // A level that matched no row leads to a question listing the values the column holds.
  if (selector_ != kNone && selected_rows_ == 0) {
    auto [choice, list] = levels_choice(selector_);
    ask(words.group + " " + state_.options.group + ": no row has " + quoted(level_) + " in column " +
            column_words(selector_) + "; it holds " + list,
        std::move(choice));
  }
}

void HistoryTable::describe(ImportReading& reading) const {
  reading.columns.clear();
  for (std::size_t k = 0; k < names_.size(); ++k) {
    ColumnReading column;
    column.column = k + 1;
    column.name = names_[k];
    column.role = roles_[k];
    column.given = given_[k];
    column.why = why_[k];
    reading.columns.push_back(std::move(column));
  }
  // Before a reading is fixed only the columns are described.
  if (!decided_) return;
  if (reading_.strings) {
    reading.shape = "history column " + column_words(reading_.columns[0]);
  } else {
    reading.shape = "one column per period (" + std::to_string(reading_.columns.front() + 1) + "-" +
                    std::to_string(reading_.columns.back() + 1) + ")";
  }
  if (!names_.empty() && names_[0].empty() && names_.size() > 1) reading.shape += ", row names";
}

// The total is released plus lost animals, with lost shown apart when there are any.
std::string HistoryTable::counts() const {
  if (count_ == kNone) return "none, one animal per row";
  std::string text = column_words(count_) + ": " + with_commas(released_ + lost_) + " animals";
  if (lost_ != 0) text += ", " + with_commas(lost_) + " lost";
  return text + (selector_ != kNone ? " in the rows taken" : "");
}

// Lists the counted values of unread and group columns, leaving out row names.
std::string HistoryTable::groups() const {
  std::string text;
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if ((roles_[k] != ColumnRole::not_read && roles_[k] != ColumnRole::group) || why_[k] == "row names") continue;
    const Levels& levels = levels_[k];
    // A column with a value of its own in every row (an animal's name, a measurement) has no groups.
    if (levels.too_many || levels.animals.size() > kListedLevels || levels.animals.empty() ||
        static_cast<std::int64_t>(levels.animals.size()) == rows_) {
      continue;
    }
    if (!text.empty()) text += "; ";
    text += names_[k].empty() ? "column " + std::to_string(k + 1) : shown(names_[k]);
    text += ":";
    for (const auto& [level, animals] : levels.animals) {
      text += ' ';
      text += quoted(level);
      text += ' ';
      text += with_commas(animals);
    }
    // The selecting column shows which level was taken.
    if (k == selector_) text += " (" + quoted(level_) + " chosen)";
  }
  return text;
}

}  // namespace obrantis::import
