#pragma once
// The count columns of a file and the one choice among them: the only one,
// the one --group names, or all of them summed (--pool). A negative count is
// that many animals lost at their last capture. The totals of every column
// are kept for the summary and for the failure that asks for a choice.

#include <cstdint>
#include <string>
#include <vector>

#include "import/import.h"

namespace obrantis::import {

class CountColumns {
 public:
  /// `group` is --group when it names a count column (empty otherwise), `pool` is --pool;
  /// `names` how messages name the options.
  CountColumns(std::string group, bool pool, OptionNames names = {})
      : group_(std::move(group)), pool_(pool), options_(std::move(names)) {}

  /// The columns' names, once known (from the first data line or the header row);
  /// none means every line is one animal. Throws RuntimeFailure when --group names none of them.
  void set_columns(std::vector<std::string> names);
  std::size_t size() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }

  /// Adds a line's counts (one per column) to the totals and gives the
  /// animals the choice takes from them, released and lost; with no column,
  /// the line is one animal.
  void take(const std::int64_t* values, std::int64_t& released, std::int64_t& lost) {
    released = 0;
    lost = 0;
    if (names_.empty()) {
      released = 1;
      return;
    }
    for (std::size_t k = 0; k < names_.size(); ++k) {
      const std::int64_t v = values[k];
      if (v >= 0) {
        released_[k] += v;
      } else {
        lost_[k] -= v;
      }
      if (!pool_ && chosen_ != k) continue;
      if (v >= 0) {
        released += v;
      } else {
        lost -= v;
      }
    }
  }

  /// Asks (throws ChoiceNeeded, ChoiceKind::count_column) when several
  /// columns were read and nothing chose among them: one candidate per
  /// column with its animals, and adding them all up.
  void check_choice() const;
  /// Whether --group or --pool chose among the columns.
  bool choice_given() const { return pool_ || !group_.empty(); }
  /// Whether counts are taken from the lines at all (false: several columns, no choice).
  bool chosen() const { return names_.size() <= 1 || pool_ || chosen_ != kNone; }

  /// "1 (141 animals), 2 (153 animals, 2 lost); 2 chosen".
  std::string report() const;
  /// The choice in a few words, for the title: "column 2", "columns pooled"; empty when one column.
  std::string choice() const;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string group_;
  bool pool_;
  OptionNames options_;
  std::vector<std::string> names_;
  std::size_t chosen_ = kNone;
  std::vector<std::int64_t> released_;
  std::vector<std::int64_t> lost_;
};

}  // namespace obrantis::import
