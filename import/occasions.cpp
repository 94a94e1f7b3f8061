/*
 * Reads occasion cells and turns dates into keys that group them into occasions. read_occasion
 * recognizes an ISO date, a plain signed integer, or a slash date of two short fields and a
 * four-digit year, and checks ISO dates with valid_date. date_key maps a date to a count of days,
 * weeks, months or years, and date_key_label turns such a key back into text. OccasionTable gives
 * each distinct key a dense index in the order keys are first seen.
 */
#include "import/occasions.h"

#include <algorithm>

namespace obrantis::import {
namespace {

/// Reads 1 to `most` digits at `at`; -1 when there are none or more.
int digits(std::string_view text, std::size_t& at, std::size_t most) {
  const std::size_t start = at;
  int value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < most) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  // Reading stops at `most` digits, and a digit right after that fails the read, so "12345" with
  // most 4 is refused rather than split.
  if (at == start || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return -1;
  return value;
}

// Rounds toward negative infinity where / truncates toward zero: floor_div(-1, 7) is -1, not 0,
// which keeps keys right for negative day numbers.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Used only for months and days, which are never negative, so one leading zero is enough.
std::string two(int n) {
  std::string text = std::to_string(n);
  if (n < 10) text.insert(text.begin(), '0');
  return text;
}

std::string iso_text(std::int64_t days) {
  // The civil date of a day number (Howard Hinnant's algorithm).
  days += 719468;
  const std::int64_t era = floor_div(days, 146097);
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Years here run from March, so January and February belong to the next civil year.
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  std::string text = std::to_string(year);
  // Zero-pads the year to four digits; valid_date keeps years from 1 to 9999.
  text.insert(0, 4 - std::min<std::size_t>(4, text.size()), '0');
  return text + "-" + two(month) + "-" + two(day);
}

}  // namespace

OccasionCell read_occasion(std::string_view cell) {
  OccasionCell read;
  // An empty cell, or one that fits no form, returns the default OccasionCell unchanged.
  if (cell.empty()) return read;
  std::size_t at = 0;
  const auto digit = [&](std::size_t i) { return cell[i] >= '0' && cell[i] <= '9'; };
  if (cell.size() == 10 && cell[4] == '-' && cell[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
      digit(5) && digit(6) && digit(8) && digit(9)) {
    // The usual ISO date, read at once.
    const auto two_digits = [&](std::size_t i) { return (cell[i] - '0') * 10 + (cell[i + 1] - '0'); };
    const int year = two_digits(0) * 100 + two_digits(2);
    const int month = two_digits(5);
    const int day = two_digits(8);
    // A well-shaped but impossible date, such as month 13, returns the default cell without trying
    // the other forms.
    if (valid_date(year, month, day)) read = {OccasionForm::iso, 0, year, month, day};
    return read;
  }
  // All digits, or a minus followed by digits, is a plain number and never reaches the date forms.
  if (cell.find_first_not_of("0123456789") == std::string_view::npos ||
      (cell[0] == '-' && cell.size() > 1 && cell.find_first_not_of("0123456789", 1) == std::string_view::npos)) {
    // At most 18 characters keeps the value below 10^18, inside int64_t.
    if (cell.size() > 18) return read;
    std::int64_t value = 0;
    for (std::size_t i = cell[0] == '-' ? 1 : 0; i < cell.size(); ++i) value = value * 10 + (cell[i] - '0');
    read.form = OccasionForm::number;
    read.number = cell[0] == '-' ? -value : value;
    return read;
  }
  const std::size_t dash = cell.find('-');
  // A dash at index 4 takes the ISO path again here, now reaching one-digit months or days that
  // the ten-character fast path missed.
  if (dash == 4) {
    const int year = digits(cell, at, 4);
    // at == 4 demands exactly four year digits.
    if (year < 0 || at != 4 || cell[at] != '-') return read;
    ++at;
    const int month = digits(cell, at, 2);
    if (month < 0 || at >= cell.size() || cell[at] != '-') return read;
    ++at;
    const int day = digits(cell, at, 2);
    // at != cell.size() refuses any text after the day.
    if (day < 0 || at != cell.size() || !valid_date(year, month, day)) return read;
    read = {OccasionForm::iso, 0, year, month, day};
    return read;
  }
  // Any other cell must be first/second/year; the two fields are kept as read, without deciding
  // which is the month.
  const int first = digits(cell, at, 2);
  if (first < 0 || at >= cell.size() || cell[at] != '/') return read;
  ++at;
  const int second = digits(cell, at, 2);
  if (second < 0 || at >= cell.size() || cell[at] != '/') return read;
  ++at;
  const std::size_t year_at = at;
  const int year = digits(cell, at, 4);
  // The year must have exactly four digits, so two-digit years are refused.
  if (year < 0 || at != cell.size() || at - year_at != 4) return read;
  // valid_date is not applied to a slash date.
  read = {OccasionForm::slash, 0, year, first, second};
  return read;
}

bool valid_date(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian leap rule: every fourth year, except centuries not divisible by 400.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::int64_t day_number(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  const std::int64_t y = year - (month <= 2);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::int64_t date_key(int year, int month, int day, OccasionBy by) {
  switch (by) {
    case OccasionBy::day: return day_number(year, month, day);
    // 1970-01-01 was a Thursday: its week began on Monday 1969-12-29, day -3.
    case OccasionBy::week: return floor_div(day_number(year, month, day) + 3, 7);
    // Months count on across years: year*12 + month - 1, so December of one year and January of
    // the next are adjacent keys.
    case OccasionBy::month: return std::int64_t{year} * 12 + (month - 1);
    case OccasionBy::year: return year;
  }
  return 0;
}

std::string date_key_label(std::int64_t key, OccasionBy by) {
  switch (by) {
    case OccasionBy::day: return iso_text(key);
    // Inverts the week key: key*7 - 3 is that Monday's day number, undoing the +3 and division by
    // 7 in date_key.
    case OccasionBy::week: return "week of Monday " + iso_text(key * 7 - 3);
    case OccasionBy::month: {
      // floor_div splits the key back into the year and a month index 0 to 11, matching date_key.
      const std::string year = std::to_string(floor_div(key, 12));
      return std::string(4 - std::min<std::size_t>(4, year.size()), '0') + year + "-" +
             two(static_cast<int>(key - floor_div(key, 12) * 12) + 1);
    }
    case OccasionBy::year: return std::to_string(key);
  }
  return "";
}

std::string_view occasion_unit(OccasionBy by) {
  switch (by) {
    case OccasionBy::day: return "day";
    case OccasionBy::week: return "week";
    case OccasionBy::month: return "month";
    case OccasionBy::year: return "year";
  }
  return "";
}

// 64 slots to start; the size only doubles, so it stays a power of two as the mask in find
// requires.
OccasionTable::OccasionTable() : slots_(64, 0) {}

std::size_t OccasionTable::find(std::int64_t key) {
  const std::size_t mask = slots_.size() - 1;
  // Multiplicative hash: the key times a constant, shifted right by 40 and masked to the table
  // size.
  std::size_t slot = static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> 40) & mask;
  // Slot 0 means empty, so slots store index + 1.
  while (slots_[slot] != 0) {
    // Linear probing; a key already present returns the index it got when first seen.
    if (keys_[slots_[slot] - 1] == key) return slots_[slot] - 1;
    slot = (slot + 1) & mask;
  }
  keys_.push_back(key);
  slots_[slot] = static_cast<std::uint32_t>(keys_.size());
  // Doubling once more than half the slots are full keeps probes short and always leaves an empty
  // slot for the probe loops to end on.
  if (2 * keys_.size() > slots_.size()) {
    std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
    const std::size_t grown = slots.size() - 1;
    // Rehashing reinserts each key with its stored index, so indexes already returned stay valid.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      std::size_t at = static_cast<std::size_t>((static_cast<std::uint64_t>(keys_[i]) * 0x9E3779B97F4A7C15ULL) >> 40) & grown;
      while (slots[at] != 0) at = (at + 1) & grown;
      slots[at] = static_cast<std::uint32_t>(i + 1);
    }
    slots_.swap(slots);
  }
  return keys_.size() - 1;
}

}  // namespace obrantis::import
