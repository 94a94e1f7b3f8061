#pragma once
// The occasion of a row of one capture: a whole number, or a date (ISO
// 2021-07-21, or 7/21/2021 and 21/7/2021, whose order of month and day the
// file settles or the user gives), put into a key by day, calendar week
// (Monday to Sunday), calendar month or year. Keys of one binning are whole
// numbers whose differences are the intervals in that unit. Also the table
// of the distinct keys of a file, each given a bit as it is first seen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace obrantis::import {

enum class OccasionBy : std::uint8_t { day, week, month, year };

/// What a cell of the occasion column was read as.
enum class OccasionForm : std::uint8_t {
  invalid,  ///< none of the forms below
  number,   ///< a whole number
  iso,      ///< year-month-day
  slash,    ///< p/q/year: month and day in an order the cell alone may not tell
};

struct OccasionCell {
  OccasionForm form = OccasionForm::invalid;
  std::int64_t number = 0;  ///< number: its value
  int year = 0;             ///< iso and slash
  int first = 0;            ///< iso: the month; slash: the number before the first slash
  int second = 0;           ///< iso: the day; slash: the number between the slashes
};

/// Reads a cell of the occasion column (no blanks around it).
OccasionCell read_occasion(std::string_view cell);

/// Whether year-month-day is a day of the calendar (Gregorian, years 1 to 9999).
bool valid_date(int year, int month, int day);

/// Days since 1970-01-01 (negative before it).
std::int64_t day_number(int year, int month, int day);

/// The key of a date in occasions of `by`: the day number; the number of the
/// calendar week (Monday to Sunday) counted from the week of 1970-01-01; the
/// months since year 0; the year.
std::int64_t date_key(int year, int month, int day, OccasionBy by);

/// The key in words: "2021-07-21", "week of Monday 2021-07-19", "2021-07", "2021".
std::string date_key_label(std::int64_t key, OccasionBy by);

/// "day", "week", "month", "year".
std::string_view occasion_unit(OccasionBy by);

/// The distinct occasion keys of a file in the order first seen, each found
/// by a small hash table and remembered for the next row (rows often come in
/// order of their occasion).
class OccasionTable {
 public:
  OccasionTable();
  /// The index of `key`, the number of keys before it when first seen.
  std::size_t index(std::int64_t key) {
    if (key == last_key_ && !keys_.empty()) return last_index_;
    last_key_ = key;
    last_index_ = find(key);
    return last_index_;
  }
  const std::vector<std::int64_t>& keys() const { return keys_; }

 private:
  std::size_t find(std::int64_t key);

  std::vector<std::int64_t> keys_;
  std::vector<std::uint32_t> slots_;  ///< index + 1; 0: free
  std::int64_t last_key_ = 0;
  std::size_t last_index_ = 0;
};

}  // namespace obrantis::import
