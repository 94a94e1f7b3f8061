/*
 * Tallies the distinct histories in an open-addressing hash table keyed by the packed 64-bit
 * history, with linear probing and 0 marking a free slot. The table starts at 1024 slots and
 * doubles whenever more than half are used, rehashing every key. records turns the table into a
 * sorted list for writing.
 */
#include "import/history_tally.h"

#include <algorithm>

#include "core/conversion.h"
#include "core/failure.h"

namespace obrantis::import {
namespace {

// 2^10 gives 1024 first slots; a shift of 54 keeps the product's top ten bits as the slot.
constexpr int kFirstBits = 10;

}  // namespace

// Character i takes bit periods-1-i, so caught 6 with 4 periods gives "0110".
std::string history_text(std::uint64_t caught, int periods) {
  std::string text(static_cast<std::size_t>(periods), '0');
  for (int i = 0; i < periods; ++i) {
    if ((caught >> (periods - 1 - i)) & 1U) text[static_cast<std::size_t>(i)] = '1';
  }
  return text;
}

HistoryTally::HistoryTally()
    : keys_(std::size_t{1} << kFirstBits, 0),
      animals_(std::size_t{1} << kFirstBits, 0),
      mask_((std::size_t{1} << kFirstBits) - 1),
      shift_(64 - kFirstBits) {}

// The new key is placed in the free slot add found; after a grow the slot moves, so it is looked
// up again for add's total.
void HistoryTally::insert(std::size_t& slot, std::uint64_t key, long line) {
  if (size_ == static_cast<std::size_t>(kMaxRecords)) {
    fail("line " + std::to_string(line) + ": more than " + std::to_string(kMaxRecords) +
         " distinct histories; the converter tallies at most " + std::to_string(kMaxRecords) +
         " records (split the animals into groups, or import fewer periods)");
  }
  keys_[slot] = key;
  ++size_;
  // With 1024 slots the 513th key triggers the doubling.
  if (2 * size_ > keys_.size()) {
    grow();
    slot = slot_of(key);
    while (keys_[slot] != key) slot = (slot + 1) & mask_;
  }
}

// Doubling the slots and lowering the shift by one makes slot_of yield one more bit, and every key
// is placed again.
void HistoryTally::grow() {
  std::vector<std::uint64_t> keys(keys_.size() * 2, 0);
  std::vector<std::int64_t> animals(keys.size(), 0);
  keys.swap(keys_);
  animals.swap(animals_);
  mask_ = keys_.size() - 1;
  --shift_;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0) continue;
    std::size_t slot = slot_of(keys[i]);
    while (keys_[slot] != 0) slot = (slot + 1) & mask_;
    keys_[slot] = keys[i];
    animals_[slot] = animals[i];
  }
}

void HistoryTally::fail_animals(std::uint64_t key, long line) const {
  fail("line " + std::to_string(line) + ": the animals of the history " + history_text(key & ~kLostFlag, periods_) +
       ((key & kLostFlag) != 0 ? " (lost)" : "") + " pass " + std::to_string(kMaxAnimals) +
       ", the most one record of the converter can count");
}

// Within each caught history, released animals come before lost ones; the fixed width with period
// 1 highest makes numeric order match string order.
std::vector<HistoryTally::Record> HistoryTally::records() const {
  std::vector<Record> records;
  records.reserve(size_);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] != 0) records.push_back({keys_[i] & ~kLostFlag, (keys_[i] & kLostFlag) != 0, animals_[i]});
  }
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    if (a.caught != b.caught) return a.caught > b.caught;
    return !a.lost && b.lost;
  });
  return records;
}

}  // namespace obrantis::import
