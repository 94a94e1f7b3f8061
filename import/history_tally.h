#pragma once
// The distinct histories read and the animals of each: identical histories
// are merged as they are read, so memory grows with the distinct histories,
// never with the animals. A history is packed into 64 bits: the caught
// periods, period 1 the highest bit, and a flag for a loss record.

#include <cstdint>
#include <string>
#include <vector>

namespace obrantis::import {

inline constexpr std::uint64_t kLostFlag = std::uint64_t{1} << 63;

class HistoryTally {
 public:
  HistoryTally();

  /// Adds `animals` (> 0) to the history `key` (caught periods, kLostFlag for a loss; not 0).
  /// Throws RuntimeFailure naming `line` when the converter could not tally one more
  /// history, or when the history's animals would pass 2147483647.
  void add(std::uint64_t key, std::int64_t animals, long line) {
    std::size_t slot = slot_of(key);
    while (keys_[slot] != key) {
      if (keys_[slot] == 0) {
        insert(slot, key, line);
        break;
      }
      slot = (slot + 1) & mask_;
    }
    std::int64_t& total = animals_[slot];
    total += animals;
    if (total > kMaxAnimals) fail_animals(key, line);
  }

  std::size_t size() const { return size_; }

  struct Record {
    std::uint64_t caught;
    bool lost;
    std::int64_t animals;
  };
  /// The histories in the order they are written: descending as strings of
  /// codes, a history's released animals before its lost ones.
  std::vector<Record> records() const;

  /// Periods of the histories (for messages that show a history).
  void set_periods(int periods) { periods_ = periods; }

 private:
  static constexpr std::int64_t kMaxAnimals = 2147483647;

  std::size_t slot_of(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void insert(std::size_t& slot, std::uint64_t key, long line);
  void grow();
  [[noreturn]] void fail_animals(std::uint64_t key, long line) const;

  std::vector<std::uint64_t> keys_;  ///< 0: a free slot
  std::vector<std::int64_t> animals_;
  std::size_t mask_ = 0;
  int shift_ = 0;
  std::size_t size_ = 0;
  int periods_ = 0;
};

/// A history as its string of 0 and 1, period 1 first.
std::string history_text(std::uint64_t caught, int periods);

}  // namespace obrantis::import
