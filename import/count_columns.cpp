/*
 * Settles which count column a file's counts come from and describes that choice. set_columns must
 * run first: it sizes the per-column totals and picks a column from --group, by name or by 1-based
 * number. take, declared in the header, then adds each line's counts to those totals. check_choice
 * and report read the totals, so they give full figures only after every line has been taken.
 */
#include "import/count_columns.h"

#include "core/failure.h"
#include "import/choice.h"
#include "import/code_map.h"

namespace obrantis::import {
namespace {

// The animals are released plus lost, with the lost ones named apart: released 2 and lost 2 give
// "4 animals, 2 lost"; released 1 and lost 0 give "1 animal".
std::string animals(std::int64_t released, std::int64_t lost) {
  std::string text = with_commas(released + lost) + (released + lost == 1 ? " animal" : " animals");
  if (lost != 0) text += ", " + with_commas(lost) + " lost";
  return text;
}

}  // namespace

void CountColumns::set_columns(std::vector<std::string> names) {
  names_ = std::move(names);
  released_.assign(names_.size(), 0);
  lost_.assign(names_.size(), 0);
  chosen_ = kNone;
  // A single column with no --group is chosen at once. With no column at all, chosen_ stays kNone,
  // but chosen() still holds because size() is at most 1.
  if (names_.size() == 1 && group_.empty()) chosen_ = 0;
  if (group_.empty()) return;
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (names_[k] == group_) chosen_ = k;
  }
  // A name that matches wins over a number. Only when no name equals group_ is it read as a
  // 1-based number; the limit of five digits keeps stoul from overflowing. "2" picks index 1,
  // while "0" or a number past the columns stays unchosen and fails below.
  if (chosen_ == kNone && !group_.empty() && group_.find_first_not_of("0123456789") == std::string::npos &&
      group_.size() < 6) {
    const std::size_t k = std::stoul(group_);
    if (k >= 1 && k <= names_.size()) chosen_ = k - 1;
  }
  if (chosen_ == kNone) {
    std::string list;
    for (std::size_t k = 0; k < names_.size(); ++k) {
      list += (k == 0 ? "" : ", ") + std::to_string(k + 1);
      if (names_[k] != std::to_string(k + 1)) list += " (" + names_[k] + ")";
    }
    const std::string option = options_.group + " " + group_;
    // With no columns any --group fails, numbered or not: "1" gives k = 1, which is more than 0
    // columns, so chosen_ stays kNone.
    if (names_.empty()) fail(option + ": the file has no count column; each " + options_.row + " is one animal");
    fail(option + ": no such count column; the count columns are " + list);
  }
}

void CountColumns::check_choice() const {
  if (chosen()) return;
  ImportChoice choice;
  choice.kind = ChoiceKind::count_column;
  choice.pool = true;
  std::string list;
  for (std::size_t k = 0; k < names_.size(); ++k) {
    ChoiceCandidate candidate;
    candidate.value = std::to_string(k + 1);
    candidate.label = std::to_string(k + 1);
    if (names_[k] != std::to_string(k + 1)) candidate.label += " " + names_[k];
    candidate.label += " (" + animals(released_[k], lost_[k]) + ")";
    candidate.animals = released_[k] + lost_[k];
    candidate.lost = lost_[k];
    list += (k == 0 ? "" : ", ") + candidate.label;
    choice.candidates.push_back(std::move(candidate));
  }
  ask("the file has " + std::to_string(names_.size()) + " count columns: " + list, std::move(choice));
}

std::string CountColumns::report() const {
  if (names_.empty()) return "none, one animal per line";
  std::string text;
  for (std::size_t k = 0; k < names_.size(); ++k) {
    text += (k == 0 ? "" : ", ") + std::to_string(k + 1);
    if (names_[k] != std::to_string(k + 1)) text += " " + names_[k];
    text += " (" + animals(released_[k], lost_[k]) + ")";
  }
  if (names_.size() > 1) {
    // The suffix is shown only with several columns, since a single column needs no choice.
    text += pool_ ? "; all pooled" : chosen_ != kNone ? "; column " + std::to_string(chosen_ + 1) + " chosen" : "";
  }
  return text;
}

std::string CountColumns::choice() const {
  if (names_.size() <= 1) return "";
  if (pool_) return "count columns pooled";
  if (chosen_ == kNone) return "";
  const std::string& name = names_[chosen_];
  // A column whose name is just its number is shown as "count column 2"; any other name is shown
  // alone.
  return name == std::to_string(chosen_ + 1) ? "count column " + name : name;
}

}  // namespace obrantis::import
