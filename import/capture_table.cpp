/*
 * Reads a table of one row per capture and turns it into capture histories: each row's animal ID,
 * occasion and optional lost and group cells are folded into one entry per animal in an
 * open-addressing hash table, where caught and lost occasions are bits of a 64-bit mask indexed by
 * the occasion table. Rows pass through a 64-row ring so each animal's slot can be prefetched
 * before the row is tallied. Slash dates that read both as month/day/year and day/month/year keep
 * two parallel readings (masks and occasion tables) until a row settles the order or the run ends
 * and asks. Calls come in the order start, read for each row, finish; finish sorts the distinct
 * occasions into periods, remaps every mask so period 1 is the highest bit, checks losses and
 * hands each animal to the import state.
 */
#include "import/capture_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>

#include "core/conversion.h"
#include "core/failure.h"
#include "core/quoting.h"
#include "import/choice.h"
#include "import/code_map.h"
#include "import/occasions.h"

namespace obrantis::import {
namespace {

// Marks a column option that names no column; every column index is compared against it before
// `cells` is indexed with it.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Bits in one mask: occasions whose table index reaches this are not recorded in any animal's
// mask.
constexpr std::size_t kMaskBits = 64;
constexpr std::size_t kMaxOccasionKeys = 10000;  ///< distinct occasions counted before the import stops
// 12 matches the id field of Entry, so an ID of 12 bytes or fewer needs no arena bytes.
constexpr std::size_t kInline = 12;          ///< IDs of up to this many bytes are kept in their entry
// The largest length Entry::length (16 bits) can hold; read fails on longer IDs before they reach
// the table.
constexpr std::size_t kMaxIdBytes = 65535;
constexpr std::uint16_t kNoLevel = 0xFFFF;   ///< no row of the animal read yet
// Both markers sit above kMaxLevelCount, so no real level index can be mistaken for them.
constexpr std::uint16_t kMixed = 0xFFFE;     ///< rows of the animal with different levels
constexpr std::size_t kMaxLevelCount = 0xFFF0;
constexpr std::size_t kListedConflicts = 5;
constexpr std::size_t kListedLevels = 20;

// A row with such an ID is counted in rows_without_id and never reaches the table, which is why
// Entry::length 0 can mark a free slot.
bool missing_id(std::string_view cell) { return cell.empty() || cell == "NA"; }

// Copies `n` bytes (at most 8) into a zeroed word; for a tail shorter than 8 the remaining bytes
// stay zero.
std::uint64_t load(const char* p, std::size_t n) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, n);
  return word;
}

/// A hash of an ID's bytes, eight at a time.
std::uint64_t hash_of(std::string_view id) {
  // The length is mixed in before any bytes because a short tail is zero-padded by load, so "ab"
  // and "ab" followed by a zero byte would otherwise feed the same words.
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (id.size() * 0xC2B2AE3D27D4EB4FULL);
  std::size_t i = 0;
  for (; i + 8 <= id.size(); i += 8) {
    h = (h ^ load(id.data() + i, 8)) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  }
  // The last 1 to 7 bytes, if any, are mixed as one zero-padded word.
  if (i < id.size()) {
    h = (h ^ load(id.data() + i, id.size() - i)) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  }
  // A final multiply and shift spreads the high bits, which matter because find and prefetch take
  // the slot from the top bits of the hash.
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 29);
}

/// The animals of a file: an open-addressing hash table of entries, each with
/// its ID (in the entry when short, else in an arena of ID bytes), the
/// occasions it was caught and lost at (as bits of the occasion table) and the
/// level of its group column. Memory grows with the animals, not the rows.
class Animals {
 public:
  // The occasions an animal was caught at and, among them, those it was marked lost at, one bit
  // per index of the occasion table.
  struct Masks {
    std::uint64_t caught = 0;
    std::uint64_t lost = 0;
  };
  // Exactly 32 bytes (checked below), so two entries share a 64-byte cache line.
  struct Entry {
    Masks masks;
    // A long ID keeps its first 8 bytes here for a quick compare, then the 32-bit offset of the
    // whole ID in arena_.
    char id[kInline];     ///< the ID, or its first 8 bytes and the arena offset (4 bytes)
    std::uint16_t length = 0;  ///< 0: a free slot
    std::uint16_t level = kNoLevel;
  };
  static_assert(sizeof(Entry) == 32);

  // Starts with 1024 slots; shift_ 54 makes h >> shift_ the top 10 bits of the hash, always a
  // valid slot.
  Animals() : entries_(std::size_t{1} << kFirstBits), shift_(64 - kFirstBits) {}

  /// Asks for the memory of the slot where the animal of hash `h` is looked for first, so that a
  /// few rows later its find does not wait for it.
  void prefetch(std::uint64_t h) const {
    // Prefetches the home slot and the one two further on, since linear probing may move the
    // animal a few slots past its home.
    const auto slot = static_cast<std::size_t>(h >> shift_);
    __builtin_prefetch(&entries_[slot]);
    __builtin_prefetch(&entries_[(slot + 2) & (entries_.size() - 1)]);
  }

  /// The slot of the animal `id` (not empty, at most kMaxIdBytes) of hash `h` (hash_of), added when new.
  std::size_t find(std::string_view id, std::uint64_t h) {
    // The slot count is a power of two, so masking wraps a probe past the last slot back to slot
    // 0.
    const std::size_t mask = entries_.size() - 1;
    std::size_t slot = static_cast<std::size_t>(h >> shift_);
    // The bytes an entry of this ID holds, zeros after a short ID: compared in one piece.
    char held[kInline] = {};
    // For a short ID `held` is its bytes padded with zeros to 12, exactly what place leaves in a
    // short entry, so one 12-byte memcmp decides; for a long ID only the first 8 bytes are copied
    // and compared.
    std::memcpy(held, id.data(), std::min(id.size(), id.size() <= kInline ? kInline : std::size_t{8}));
    for (;;) {
      const Entry& e = entries_[slot];
      if (e.length == 0) break;
      // A match needs equal length, equal held bytes and, for long IDs, the whole ID equal in the
      // arena.
      if (e.length == id.size() && std::memcmp(e.id, held, id.size() <= kInline ? kInline : 8) == 0 &&
          (id.size() <= kInline || same_tail(e, id))) {
        return slot;
      }
      slot = (slot + 1) & mask;
    }
    // Reaching a free slot means the animal is new; it takes that slot, and its second-reading
    // masks (if kept) start empty.
    place(entries_[slot], id);
    if (!alternative_.empty()) alternative_[slot] = Masks{};
    // Grows above 3/4 full: with 1024 slots the 769th animal triggers it (4 × 769 = 3076 > 3072).
    // The recursive find then locates the animal in the new table without counting it twice, since
    // grow copied it.
    if (4 * ++size_ > 3 * entries_.size()) {
      grow();
      return find(id, h);
    }
    return slot;
  }

  // Slots are the stable handles between find and the caller's use; a later find that grows the
  // table moves entries, so a slot must not be kept across one.
  Entry& operator[](std::size_t slot) { return entries_[slot]; }
  std::size_t slots() const { return entries_.size(); }
  std::size_t size() const { return size_; }
  // Short IDs are read from the entry; long ones from the arena at the stored offset.
  std::string_view id(const Entry& e) const {
    if (e.length <= kInline) return {e.id, e.length};
    std::uint32_t offset = 0;
    std::memcpy(&offset, e.id + 8, 4);
    return {arena_.data() + offset, e.length};
  }

  /// The masks of a second reading of the occasions, one per slot, kept while two readings fit.
  std::vector<Masks>& alternative() { return alternative_; }
  // Keeping allocates one zeroed Masks per slot; dropping swaps with an empty vector so the memory
  // is released, not only cleared.
  void keep_alternative(bool keep) {
    if (keep) alternative_.assign(entries_.size(), Masks{});
    else std::vector<Masks>().swap(alternative_);
  }
  /// Takes the second reading's masks as the animals' own and drops the first's.
  void take_alternative() {
    // alternative_ has one Masks per slot, kept in step by find and grow, so index i of both
    // vectors is the same animal.
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].masks = alternative_[i];
    keep_alternative(false);
  }

  // Capacities, not sizes, so the figure is the memory held.
  std::size_t bytes() const {
    return entries_.capacity() * sizeof(Entry) + alternative_.capacity() * sizeof(Masks) + arena_.capacity();
  }

 private:
  // 2^10 = 1024 first slots, matching the shift set in the constructor.
  static constexpr int kFirstBits = 10;

  /// Whether the long ID `id` is the one of `e` in the arena.
  bool same_tail(const Entry& e, std::string_view id) const {
    // Only called when lengths and first 8 bytes already match; compares the full ID against the
    // arena copy.
    std::uint32_t offset = 0;
    std::memcpy(&offset, e.id + 8, 4);
    return std::memcmp(arena_.data() + offset, id.data(), id.size()) == 0;
  }

  void place(Entry& e, std::string_view id) {
    // Resets the entry to zeros first, so the bytes after a short ID are zero as find expects, and
    // masks and level start empty.
    e = Entry{};
    e.length = static_cast<std::uint16_t>(id.size());
    if (id.size() <= kInline) {
      std::memcpy(e.id, id.data(), id.size());
      return;
    }
    // The offset is stored in 4 bytes, so arena_ must stay below 4 GB.
    if (arena_.size() + id.size() > 0xFFFFFFFFu) fail("the animals' IDs take more than 4 GB");
    const auto offset = static_cast<std::uint32_t>(arena_.size());
    arena_.append(id);
    std::memcpy(e.id, id.data(), 8);
    std::memcpy(e.id + 8, &offset, 4);
  }

  // Doubles the slot count; after the swap `old` holds the previous entries and entries_ the new
  // zeroed ones, and alternative_ likewise.
  void grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    std::vector<Masks> old_alternative;
    if (!alternative_.empty()) {
      old_alternative.assign(entries_.size(), Masks{});
      old_alternative.swap(alternative_);
    }
    // One more top bit picks the slot in a table twice the size.
    --shift_;
    const std::size_t mask = entries_.size() - 1;
    // Each entry's new slot is asked for from memory a few entries before it is written there.
    constexpr std::size_t kAhead = 16;
    // A ring of up to 16 entries whose first slots have been prefetched but not yet written.
    std::array<std::pair<std::size_t, std::size_t>, kAhead> ahead{};  // old index, first slot
    std::size_t queued = 0;
    std::size_t placed = 0;
    // Linear probing into the new table; the probe starts at the prefetched first slot and the
    // second-reading masks follow their entry.
    const auto put = [&](std::size_t i, std::size_t slot) {
      while (entries_[slot].length != 0) slot = (slot + 1) & mask;
      entries_[slot] = old[i];
      if (!old_alternative.empty()) alternative_[slot] = old_alternative[i];
    };
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (old[i].length == 0) continue;
      // The hash is not stored, so it is recomputed from the ID.
      const auto slot = static_cast<std::size_t>(hash_of(id(old[i])) >> shift_);
      __builtin_prefetch(&entries_[slot], 1);
      // Once 16 are waiting, the oldest is written before the next is queued, giving each prefetch
      // 16 entries' time to arrive.
      if (queued - placed == kAhead) {
        const auto [j, first] = ahead[placed++ % kAhead];
        put(j, first);
      }
      ahead[queued++ % kAhead] = {i, slot};
    }
    // Writes whatever is still queued after the last old entry.
    while (placed < queued) {
      const auto [j, first] = ahead[placed++ % kAhead];
      put(j, first);
    }
  }

  // The hash table; slot count is always a power of two.
  std::vector<Entry> entries_;
  // Empty unless two date readings are kept; then one Masks per slot of entries_.
  std::vector<Masks> alternative_;
  // The bytes of every ID longer than kInline, appended in the order animals were first seen.
  std::string arena_;
  // 64 minus the number of slot bits.
  int shift_;
  // Animals held, counting the slot taken during a find that then grows.
  std::size_t size_ = 0;
};

/// The readings of a date such as 7/8/2021: month first (mdy) or day first (dmy).
enum Order : std::uint8_t { mdy = 0, dmy = 1 };

// A RowReader for tables of one row per capture; the import drives it through start, read and
// finish.
class CaptureTable final : public RowReader {
 public:
  explicit CaptureTable(ImportState& state) : state_(state) {}
  void start(const std::vector<std::string>& names) override;
  void read(std::span<const std::string_view> cells, long row) override;
  void finish() override;
  void describe(ImportReading& reading) const override;
  std::string groups() const override;
  std::string counts() const override;

 private:
  // What the occasion column holds, fixed by the first row with an ID; later rows must agree.
  enum class Kind : std::uint8_t { unknown, numbers, dates };

  std::size_t column_named(const std::string& reference, const std::string& option) const;
  std::string column_words(std::size_t k) const { return import::column_words(names_, k); }
  std::string place(long row, std::size_t k) const { return table_place(state_.options.names, row, names_, k); }
  void claim(std::size_t k, ColumnRole role, const std::string& option, std::string why);
  // Fails (through ask) with a choice of the columns no option has claimed yet.
  [[noreturn]] void ask_columns() const;
  [[noreturn]] void fail_occasion(std::string_view cell, long row, const std::string& why) const;
  /// The failure for more occasions than periods; `how_many` in words.
  [[noreturn]] void fail_occasions(const std::string& how_many) const;
  // Sets the bit of `key` in reading `reading`'s occasion table in `masks`, and in the lost mask
  // when `lost`.
  void mark(std::size_t reading, std::int64_t key, Animals::Masks& masks, bool lost);
  // Fixes the slash-date order, keeping the matching reading when two were kept.
  void settle(Order order, std::string_view cell, long row);
  std::uint16_t level_of(std::string_view cell);
  void note_conflict(Animals::Entry& animal, std::uint16_t level);
  std::string key_label(std::int64_t key) const;
  std::string order_words(Order order) const { return order == mdy ? "month/day/year" : "day/month/year"; }
  void check_levels();

  /// A row read and not yet tallied: its animal's slot is fetched from memory meanwhile.
  struct Pending {
    std::uint64_t hash;
    std::int64_t key;
    std::int64_t other;
    std::uint16_t level;
    // One byte is enough because only IDs of up to sizeof(id), 47 bytes, are queued.
    std::uint8_t length;
    bool two;
    bool lost;
    char id[47];
  };
  // The ring holds up to 64 rows; pending_count_ and pending_done_ only grow, and index modulo
  // kPending.
  static constexpr std::size_t kPending = 64;
  void tally(std::string_view id, std::uint64_t hash, std::int64_t key, std::int64_t other, bool two, bool lost,
             std::uint16_t level);
  /// Tallies every row pending, in the order read.
  void flush() {
    // Rows queued but not yet tallied are those from pending_done_ up to pending_count_; tallying
    // them in that order keeps the order the rows were read.
    for (; pending_done_ < pending_count_; ++pending_done_) {
      const Pending& p = pending_[pending_done_ % kPending];
      tally({p.id, p.length}, p.hash, p.key, p.other, p.two, p.lost, p.level);
    }
  }

  ImportState& state_;
  std::vector<std::string> names_;
  std::vector<ColumnRole> roles_;
  std::vector<std::string> why_;
  // Column indexes of each role, kNone while not given.
  std::size_t id_ = kNone;
  std::size_t occasion_ = kNone;
  std::size_t lost_column_ = kNone;
  // The exact cell text that marks a capture as lost; other values mean released.
  std::string lost_value_;
  std::size_t group_ = kNone;
  // The group level chosen with GROUP COLUMN=LEVEL; level_given_ tells an empty level from none
  // given.
  std::string level_;
  bool level_given_ = false;

  OccasionBy by_ = OccasionBy::day;
  bool by_given_ = false;
  Kind kind_ = Kind::unknown;
  bool any_slash_ = false;        ///< some occasion is a date with slashes
  bool two_ = false;             ///< both orders of slash dates fit every row so far: two readings kept
  bool order_known_ = false;     ///< the order of slash dates, given or settled
  // mdy is only a default until order_known_; slash dates read while it is unknown and both orders
  // fit take it only when day and month are equal, where both orders agree.
  Order order_ = mdy;
  std::string order_why_;        ///< how the order was settled
  // Kept so that finish can show both readings of it when the order is still open at the end.
  std::string ambiguous_;        ///< the first slash date read differently in the two orders
  long ambiguous_row_ = 0;
  /// The distinct occasions: [0] of the order taken (or the only reading), [1] of dmy while both fit.
  std::array<OccasionTable, 2> occasions_;
  std::vector<std::int64_t> sorted_;  ///< the occasions in order, once finished

  // Animals seen, each with masks of the reading(s) in use and its group level.
  Animals animals_;
  // Level texts by index; level_index_ finds the index of a text, with transparent lookup by
  // string_view.
  std::vector<std::string> levels_;
  std::map<std::string, std::uint16_t, std::less<>> level_index_;
  // The level of the previous row, tried first since consecutive rows often share a level.
  std::uint16_t last_level_ = kNoLevel;
  struct Conflict {
    std::string id;
    std::vector<std::uint16_t> levels;
  };
  // Up to kListedConflicts animals with their differing levels, for the failure message;
  // conflicting_animals_ counts all of them.
  std::vector<Conflict> conflicts_;
  std::int64_t conflicting_animals_ = 0;
  // Animals per level, filled by check_levels; groups returns nothing while it is empty.
  std::vector<std::int64_t> level_animals_;

  std::array<Pending, kPending> pending_{};
  // Both counters only grow, so their difference is the number of rows waiting.
  std::size_t pending_count_ = 0;  ///< rows put in pending_, ever
  std::size_t pending_done_ = 0;   ///< of them, tallied

  std::int64_t rows_ = 0;
  long first_row_ = 0;
  long last_row_ = 0;
  // Replaced in finish by a description with the occasion range and date reading.
  std::string shape_ = "one row per capture";
};

std::size_t CaptureTable::column_named(const std::string& reference, const std::string& option) const {
  return import::column_named(names_, reference, option);
}

// Fails when the column already has a role, e.g. when the ID and occasion options name the same
// column.
void CaptureTable::claim(std::size_t k, ColumnRole role, const std::string& option, std::string why) {
  if (roles_[k] != ColumnRole::not_read) {
    fail(option + ": column " + column_words(k) + " is the " + std::string(role_name(roles_[k])) + " column already");
  }
  roles_[k] = role;
  why_[k] = std::move(why);
}

void CaptureTable::ask_columns() const {
  // The question asks for the ID column first; the occasion column is only asked for once an ID
  // column is given.
  const bool id_missing = state_.options.id.empty();
  ImportChoice choice;
  choice.kind = ChoiceKind::capture_columns;
  choice.subject = id_missing ? "id" : "occasion";
  std::string list;
  for (std::size_t k = 0; k < names_.size(); ++k) {
    if (roles_[k] != ColumnRole::not_read) continue;
    // A column without a header name is offered by its 1-based number.
    choice.candidates.push_back({names_[k].empty() ? std::to_string(k + 1) : names_[k], column_words(k), -1, 0, "", false});
    list += (list.empty() ? "" : ", ") + column_words(k);
  }
  ask(std::string("a table of one row per capture needs the animal's column and the occasion's column; which "
                  "column holds ") +
          (id_missing ? "the animal's ID" : "the occasion (a whole number or a date)") + "? The columns left are " + list,
      std::move(choice));
}

// Claims the columns the options name and rejects options that only apply to tables of counts or
// histories, before any row is read.
void CaptureTable::start(const std::vector<std::string>& names) {
  state_.captures = true;
  const ImportOptions& options = state_.options;
  const OptionNames& words = options.names;
  names_ = names;
  roles_.assign(names_.size(), ColumnRole::not_read);
  why_.assign(names_.size(), "");
  // An empty first header among several columns is taken to be a row-name column.
  if (names_.size() > 1 && names_[0].empty()) why_[0] = "row names";

  const std::string per_animal = ": in a table of one row per capture every row is one capture of one animal";
  if (!options.count.empty() && options.count != "none") fail(words.count + " " + options.count + per_animal + ", so there is no count column");
  if (!options.counts.empty()) fail(words.counts + " " + options.counts + per_animal + ", so there are no count columns");
  if (options.pool) fail(words.pool + per_animal + ", so there are no count columns to add up");
  if (!options.history.empty()) {
    fail(words.history + " " + options.history + per_animal + "; the histories are made from the occasions");
  }
  if (!options.codes.empty()) {
    fail(words.codes + per_animal + ", so there are no codes to read; mark the captures at which an animal was not "
         "released with " + words.lost + " COLUMN=VALUE");
  }

  if (!options.id.empty()) {
    id_ = column_named(options.id, words.id);
    claim(id_, ColumnRole::id, words.id + " " + options.id, "");
  }
  // Claims happen in a fixed order (ID, occasion, lost, group), so a column named twice fails on
  // the option claimed second.
  if (!options.occasion.empty()) {
    occasion_ = column_named(options.occasion, words.occasion);
    claim(occasion_, ColumnRole::occasion, words.occasion + " " + options.occasion, "");
  }
  if (!options.lost.empty()) {
    const auto equals = options.lost.find('=');
    if (equals == std::string::npos) {
      fail(words.lost + " " + options.lost + ": write COLUMN=VALUE, the value that marks captures at which the "
           "animal was not released");
    }
    lost_column_ = column_named(options.lost.substr(0, equals), words.lost);
    lost_value_ = options.lost.substr(equals + 1);
    claim(lost_column_, ColumnRole::lost, words.lost + " " + options.lost, "value " + quoted(lost_value_));
  }
  if (!options.group.empty()) {
    const auto equals = options.group.find('=');
    // Without '=' the whole option is the column, substr(0, npos) returning it unchanged, and the
    // level is left to be chosen after the rows are read.
    group_ = column_named(options.group.substr(0, equals), words.group);
    level_given_ = equals != std::string::npos;
    if (level_given_) level_ = options.group.substr(equals + 1);
    claim(group_, ColumnRole::group, words.group + " " + options.group, level_given_ ? "level " + quoted(level_) : "");
  }
  // Called only after every named column is claimed, so the columns it offers leave out those
  // already taken.
  if (id_ == kNone || occasion_ == kNone) ask_columns();

  by_given_ = !options.occasion_by.empty();
  // Any other value, including none, leaves days.
  if (options.occasion_by == "week") by_ = OccasionBy::week;
  if (options.occasion_by == "month") by_ = OccasionBy::month;
  if (options.occasion_by == "year") by_ = OccasionBy::year;
  if (!options.date_order.empty()) {
    order_known_ = true;
    // Any value other than "dmy" is taken as month first.
    order_ = options.date_order == "dmy" ? dmy : mdy;
    order_why_ = "given";
  }
}

void CaptureTable::fail_occasion(std::string_view cell, long row, const std::string& why) const {
  fail(place(row, occasion_) + ": " + why + ", not " + quoted(cell));
}

void CaptureTable::fail_occasions(const std::string& how_many) const {
  std::string advice;
  // Advice depends on the occasions: numbers can only be renumbered; dates get the next coarser
  // unit, day to week to month to year, and yearly dates get none.
  if (kind_ == Kind::numbers) {
    advice = "; number fewer occasions";
  } else if (by_ != OccasionBy::year) {
    const OccasionBy coarser = by_ == OccasionBy::day ? OccasionBy::week : by_ == OccasionBy::week ? OccasionBy::month
                                                                                                   : OccasionBy::year;
    advice = "; put the dates into fewer occasions with " + state_.options.names.occasion_by + " " +
             std::string(occasion_unit(coarser));
    if (coarser != OccasionBy::year) advice += " (or a coarser one)";
  }
  fail("column " + column_words(occasion_) + " holds " + how_many + " distinct occasions" +
       (kind_ == Kind::dates ? " (" + std::string(occasion_unit(by_)) + "s)" : "") + ", and the converter takes at most " +
       std::to_string(kMaxPeriods) + " periods" + advice);
}

void CaptureTable::mark(std::size_t reading, std::int64_t key, Animals::Masks& masks, bool lost) {
  // The occasion's bit is its index in the chosen reading's table of distinct occasions.
  const std::size_t bit = occasions_[reading].index(key);
  // Past 64 occasions the bits are not kept: the import fails at the end, saying how many there are,
  // or here once the occasions alone would take more memory than a few animals.
  if (bit >= kMaskBits) {
    // Fails early at 10,000 distinct occasions; between 64 and that the rows go on unrecorded and
    // finish fails with the exact count.
    if (bit >= kMaxOccasionKeys) fail_occasions("more than " + with_commas(static_cast<std::int64_t>(kMaxOccasionKeys)));
    return;
  }
  const std::uint64_t one = std::uint64_t{1} << bit;
  masks.caught |= one;
  if (lost) masks.lost |= one;
}

void CaptureTable::settle(Order order, std::string_view cell, long row) {
  // Rows still pending were read under the open order and must be tallied into both readings
  // before one is dropped.
  flush();
  // The second reading is the day-first one, so choosing dmy swaps its masks and occasion table
  // into place; choosing mdy drops it.
  if (two_ && order == dmy) {
    animals_.take_alternative();
    std::swap(occasions_[0], occasions_[1]);
  } else if (two_) {
    animals_.keep_alternative(false);
  }
  two_ = false;
  // Emptied in either case, so a later start of two readings copies from a single table.
  occasions_[1] = OccasionTable();
  order_known_ = true;
  order_ = order;
  order_why_ = "inferred: " + std::string(cell) + " on " + state_.options.names.row + " " + std::to_string(row) +
               " fits no other order";
}

std::uint16_t CaptureTable::level_of(std::string_view cell) {
  // Fast path: the same level as the previous row costs one string compare instead of a map
  // lookup.
  if (last_level_ != kNoLevel && levels_[last_level_] == cell) return last_level_;
  auto found = level_index_.find(cell);
  if (found == level_index_.end()) {
    // Stops at 0xFFF0 levels so every index fits in 16 bits below kMixed and kNoLevel.
    if (levels_.size() == kMaxLevelCount) {
      fail(state_.options.names.group + " " + state_.options.group + ": column " + column_words(group_) +
           " holds more than " + std::to_string(kMaxLevelCount) + " different values; a group column holds a few levels");
    }
    // New levels get the next index, so indexes follow first appearance in the file.
    found = level_index_.emplace(std::string(cell), static_cast<std::uint16_t>(levels_.size())).first;
    levels_.emplace_back(cell);
  }
  last_level_ = found->second;
  return last_level_;
}

void CaptureTable::note_conflict(Animals::Entry& animal, std::uint16_t level) {
  const std::string_view id = animals_.id(animal);
  // The first conflict of an animal counts it once and records its old and new levels; it is then
  // marked kMixed, so every later row of it with a level comes back here.
  if (animal.level != kMixed) {
    ++conflicting_animals_;
    if (conflicts_.size() < kListedConflicts) conflicts_.push_back({std::string(id), {animal.level, level}});
    animal.level = kMixed;
    return;
  }
  // A mixed animal adds each new level to its listed entry, if it is one of the listed few.
  for (auto& conflict : conflicts_) {
    if (conflict.id != id) continue;
    if (std::find(conflict.levels.begin(), conflict.levels.end(), level) == conflict.levels.end()) {
      conflict.levels.push_back(level);
    }
  }
}

void CaptureTable::read(std::span<const std::string_view> cells, long row) {
  // Every row counts as a data line and in rows_, including rows skipped below for a missing ID.
  ++state_.data_lines;
  ++rows_;
  if (first_row_ == 0) first_row_ = row;
  last_row_ = row;
  const std::string_view id = cells[id_];
  // Rows without an ID are counted and skipped before their occasion is read, so their occasion
  // cells are never checked.
  if (missing_id(id)) {
    ++state_.rows_without_id;
    return;
  }
  if (id.size() > kMaxIdBytes) {
    fail(place(row, id_) + ": an ID of " + std::to_string(id.size()) + " bytes; IDs of at most " +
         std::to_string(kMaxIdBytes) + " are read");
  }
  const std::string_view cell = cells[occasion_];
  const OccasionCell occasion = read_occasion(cell);
  const OptionNames& words = state_.options.names;
  if (occasion.form == OccasionForm::invalid) {
    fail_occasion(cell, row, "an occasion was expected: a whole number, or a date such as 2021-07-21, 7/21/2021 or "
                             "21/7/2021");
  }
  const Kind kind = occasion.form == OccasionForm::number ? Kind::numbers : Kind::dates;
  // The first row with an ID fixes numbers or dates for the whole column.
  if (kind_ == Kind::unknown) {
    kind_ = kind;
    // OCCASION BY only groups dates, so it is rejected once the occasions turn out to be numbers.
    if (kind == Kind::numbers && by_given_) {
      fail(words.occasion_by + " " + state_.options.occasion_by + " puts dates into occasions, and " +
           place(row, occasion_) + " holds a number (" + quoted(cell) + "): whole numbers are the occasions themselves");
    }
  } else if (kind != kind_) {
    fail_occasion(cell, row, kind_ == Kind::numbers ? "an occasion number, as in the rows before, was expected"
                                                    : "a date, as in the rows before, was expected");
  }

  // The occasion's key in each reading that still fits.
  std::int64_t key = 0;
  std::int64_t other = 0;
  bool two = false;
  // Numbers are their own keys, and only slash dates can have a second reading.
  if (occasion.form == OccasionForm::number) {
    key = occasion.number;
  } else if (occasion.form == OccasionForm::iso) {
    // An ISO date has one reading; while two are kept it is marked in both with the same key.
    key = date_key(occasion.year, occasion.first, occasion.second, by_);
    two = two_;
    other = key;
  } else {
    any_slash_ = true;
    // Each order is checked as a real date, e.g. 13/8/2021 fits day first only and 7/8/2021 fits
    // both.
    const bool fits_mdy = valid_date(occasion.year, occasion.first, occasion.second);
    const bool fits_dmy = valid_date(occasion.year, occasion.second, occasion.first);
    if (order_known_) {
      if (!(order_ == mdy ? fits_mdy : fits_dmy)) {
        fail_occasion(cell, row, "a date written " + order_words(order_) + " (" + order_why_ + ") was expected");
      }
    } else if (!fits_mdy && !fits_dmy) {
      fail_occasion(cell, row, "a date (month/day/year or day/month/year) was expected");
    } else if (fits_mdy != fits_dmy) {
      settle(fits_mdy ? mdy : dmy, cell, row);
    } else {
      // 7/8/2021 reads as July 8 or 7 August and starts two readings; 1/1/2021 reads the same both
      // ways and starts none.
      if (!two_ && occasion.first != occasion.second) {
        // The first date that the two orders read differently: every animal so far has its masks in both
        // readings alike.
        flush();
        // Until now every date read alike, so the second reading begins as a copy of the first,
        // masks and occasion table alike.
        animals_.keep_alternative(true);
        occasions_[1] = occasions_[0];
        for (std::size_t i = 0; i < animals_.slots(); ++i) animals_.alternative()[i] = animals_[i].masks;
        two_ = true;
        ambiguous_ = cell;
        ambiguous_row_ = row;
      }
      // With two readings, key is the month-first date and other the day-first one.
      two = two_;
      key = date_key(occasion.year, occasion.first, occasion.second, by_);
      other = date_key(occasion.year, occasion.second, occasion.first, by_);
    }
    // One reading only: the key follows order_, whether given, settled, or the mdy default when
    // day and month are equal.
    if (!two) {
      key = order_ == mdy ? date_key(occasion.year, occasion.first, occasion.second, by_)
                          : date_key(occasion.year, occasion.second, occasion.first, by_);
    }
  }

  // A lost capture is one whose lost cell equals the given value exactly.
  const bool lost = lost_column_ != kNone && cells[lost_column_] == lost_value_;
  std::uint16_t level = kNoLevel;
  if (group_ != kNone) {
    const std::string_view group_cell = cells[group_];
    // Rows of other levels are still tallied, so the conflict check sees every row of an animal;
    // only animals of the chosen level are kept in finish.
    if (level_given_ && group_cell != level_) ++state_.other_group_rows;
    level = level_of(group_cell);
  }
  const std::uint64_t hash = hash_of(id);
  // IDs too long for a Pending are tallied at once, after the waiting rows, so rows are still
  // tallied in reading order.
  if (id.size() > sizeof(Pending::id)) {
    flush();
    tally(id, hash, key, other, two, lost, level);
    return;
  }
  // The row waits in a ring of a few rows while its animal's slot comes from memory.
  if (pending_count_ - pending_done_ == kPending) {
    const Pending& p = pending_[pending_done_++ % kPending];
    tally({p.id, p.length}, p.hash, p.key, p.other, p.two, p.lost, p.level);
  }
  Pending& p = pending_[pending_count_++ % kPending];
  p.hash = hash;
  p.key = key;
  p.other = other;
  p.level = level;
  p.length = static_cast<std::uint8_t>(id.size());
  p.two = two;
  p.lost = lost;
  // The ID bytes are copied because the cell's view may not outlive this call.
  std::memcpy(p.id, id.data(), id.size());
  animals_.prefetch(hash);
}

void CaptureTable::tally(std::string_view id, std::uint64_t hash, std::int64_t key, std::int64_t other, bool two,
                         bool lost, std::uint16_t level) {
  // May grow the table, which is why the entry reference is taken after find and not kept across
  // another find.
  const std::size_t slot = animals_.find(id, hash);
  Animals::Entry& animal = animals_[slot];
  mark(0, key, animal.masks, lost);
  // Only rows read while two readings were kept mark the second; alternative() has a Masks for
  // every slot then.
  if (two) mark(1, other, animals_.alternative()[slot], lost);
  if (level == kNoLevel) return;
  // The first row of an animal with a level sets it; a different level later marks a conflict.
  if (animal.level == kNoLevel) animal.level = level;
  else if (animal.level != level) note_conflict(animal, level);
}

std::string CaptureTable::key_label(std::int64_t key) const {
  return kind_ == Kind::numbers ? std::to_string(key) : date_key_label(key, by_);
}

// Fails on any animal with mixed levels, counts animals per level, and returns only when the given
// level occurs; otherwise it asks.
void CaptureTable::check_levels() {
  const OptionNames& words = state_.options.names;
  if (!conflicts_.empty()) {
    std::string list;
    for (const auto& conflict : conflicts_) {
      list += (list.empty() ? "" : "; ") + quoted(conflict.id) + ":";
      for (const auto level : conflict.levels) {
        list += ' ';
        list += quoted(levels_[level]);
      }
    }
    // Up to 5 animals are listed, then "and N more", e.g. 8 conflicting animals add "and 3 more".
    if (conflicting_animals_ > static_cast<std::int64_t>(conflicts_.size())) {
      list += "; and " + with_commas(conflicting_animals_ - static_cast<std::int64_t>(conflicts_.size())) + " more";
    }
    fail(words.group + " " + state_.options.group + ": column " + column_words(group_) + " must hold one level for "
         "each animal, and " + with_commas(conflicting_animals_) + (conflicting_animals_ == 1 ? " animal has" : " animals have") +
         " rows with different levels: " + list);
  }
  level_animals_.assign(levels_.size(), 0);
  // Only occupied slots with a real level index count; kMixed animals are never counted, since the
  // failure above stops the run when any exist.
  for (std::size_t i = 0; i < animals_.slots(); ++i) {
    const auto& animal = animals_[i];
    if (animal.length != 0 && animal.level < levels_.size()) ++level_animals_[animal.level];
  }
  const bool found = std::find(levels_.begin(), levels_.end(), level_) != levels_.end();
  if (level_given_ && found) return;
  ImportChoice choice;
  choice.kind = ChoiceKind::group_level;
  choice.subject = names_[group_].empty() ? std::to_string(group_ + 1) : names_[group_];
  std::vector<std::size_t> order(levels_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Levels are offered in text order, not in order of appearance.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return levels_[a] < levels_[b]; });
  std::string list;
  for (const std::size_t i : order) {
    // Each candidate shows its animal count; an empty or NA level is flagged as missing.
    choice.candidates.push_back({levels_[i], quoted(levels_[i]), level_animals_[i], 0, "", missing_id(levels_[i])});
    list += (list.empty() ? "" : ", ") + quoted(levels_[i]) + " " + with_commas(level_animals_[i]);
  }
  if (!level_given_) {
    ask("column " + column_words(group_) + " holds " + list + " animals; which level's animals are to be taken?",
        std::move(choice));
  }
  // Reached when the level given matches no level in the column.
  ask(words.group + " " + state_.options.group + ": no animal has " + quoted(level_) + " in column " +
          column_words(group_) + "; it holds " + list + " animals",
      std::move(choice));
}

void CaptureTable::finish() {
  // Rows still in the ring must be tallied before anything is counted.
  flush();
  if (rows_ == 0) fail("the table has a header row and no row of data");
  if (animals_.size() == 0) {
    fail("every row of the table lacks an animal's ID (an empty cell or NA in column " + column_words(id_) + ")");
  }
  // Two readings left at the end mean no date told the orders apart; the user is asked, shown both
  // readings of the first date they differ on.
  if (two_) {
    const OccasionCell date = read_occasion(ambiguous_);
    const auto words_of = [&](int month, int day) {
      static constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
      // Both orders fitted that date, so first and second are each a month from 1 to 12 and the
      // index month - 1 stays in range.
      return std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(date.year);
    };
    ImportChoice choice;
    choice.kind = ChoiceKind::date_order;
    choice.subject = names_[occasion_].empty() ? std::to_string(occasion_ + 1) : names_[occasion_];
    const std::string as_mdy = "month/day/year (" + ambiguous_ + " is " + words_of(date.first, date.second) + ")";
    const std::string as_dmy = "day/month/year (" + ambiguous_ + " is " + words_of(date.second, date.first) + ")";
    choice.candidates.push_back({"mdy", as_mdy, -1, 0, place(ambiguous_row_, occasion_), false});
    choice.candidates.push_back({"dmy", as_dmy, -1, 0, place(ambiguous_row_, occasion_), false});
    ask("every date of column " + column_words(occasion_) + " reads as month/day/year and as day/month/year, and "
        "the two differ: " + ambiguous_ + " (" + state_.options.names.row + " " + std::to_string(ambiguous_row_) +
        ") is " + words_of(date.first, date.second) + " or " + words_of(date.second, date.first),
        std::move(choice));
  }
  // Slash dates but no order and no two readings: every one had equal day and month, so either
  // order reads the same dates.
  if (any_slash_ && !order_known_) {
    // Every date has its day and its month alike (1/1/2021): both orders read the same dates.
    order_known_ = true;
    order_why_ = "every date reads alike in both orders";
  }

  // keys lists the distinct occasions in bit order; their count is also the number of periods.
  const std::vector<std::int64_t>& keys = occasions_[0].keys();
  if (keys.size() > static_cast<std::size_t>(kMaxPeriods)) {
    fail_occasions(with_commas(static_cast<std::int64_t>(keys.size())));
  }
  if (group_ != kNone) check_levels();

  // The periods: the distinct occasions of the whole file in order.
  sorted_ = keys;
  std::sort(sorted_.begin(), sorted_.end());
  const int periods = static_cast<int>(sorted_.size());
  std::array<std::uint64_t, kMaskBits> history_bit{};
  // Maps mask bit to period bit, period 1 highest: keys in bit order 20, 5, 12 sort to 5, 12, 20,
  // so bit 0 (20) becomes 1 << 0, bit 1 (5) becomes 1 << 2 and bit 2 (12) becomes 1 << 1.
  for (std::size_t bit = 0; bit < keys.size(); ++bit) {
    const auto period = std::lower_bound(sorted_.begin(), sorted_.end(), keys[bit]) - sorted_.begin();
    history_bit[bit] = std::uint64_t{1} << (periods - 1 - period);  // period 1 the highest bit
  }
  // Moves each set bit to its period bit, lowest set bit first; with the keys above, caught mask
  // 0b011 (20 and 5) becomes history 0b101.
  const auto remap = [&](std::uint64_t mask) {
    std::uint64_t history = 0;
    while (mask != 0) {
      history |= history_bit[static_cast<std::size_t>(std::countr_zero(mask))];
      mask &= mask - 1;
    }
    return history;
  };
  state_.set_periods(sorted_.size(), first_row_, occasion_ + 1);

  // The index of the given level; with no group column it is never used.
  const auto chosen = static_cast<std::uint16_t>(
      level_given_ ? std::find(levels_.begin(), levels_.end(), level_) - levels_.begin() : 0);
  std::int64_t lost_after = 0;
  std::string first_lost_after;
  // Walks slots, so animals go to the state in slot order, not file order; animals of other levels
  // are left out.
  for (std::size_t i = 0; i < animals_.slots(); ++i) {
    const Animals::Entry& animal = animals_[i];
    if (animal.length == 0 || (group_ != kNone && animal.level != chosen)) continue;
    const std::uint64_t caught = remap(animal.masks.caught);
    const std::uint64_t lost = remap(animal.masks.lost);
    if (lost != 0) {
      // The first loss, in period order, must be the animal's last capture.
      const int loss_bit = 63 - std::countl_zero(lost);
      const std::uint64_t later = caught & ((std::uint64_t{1} << loss_bit) - 1);
      // E.g. three periods, lost at period 1 (bit 2) and caught 0b101: later is 0b001, a capture
      // at period 3 after the loss. Such an animal is left out and only the first is described.
      if (later != 0) {
        if (lost_after++ == 0) {
          // The highest bit of later is the first capture after the loss.
          const int next_bit = 63 - std::countl_zero(later);
          first_lost_after = quoted(animals_.id(animal)) + " was not released at " +
                             key_label(sorted_[static_cast<std::size_t>(periods - 1 - loss_bit)]) +
                             " and is caught again at " +
                             key_label(sorted_[static_cast<std::size_t>(periods - 1 - next_bit)]);
        }
        continue;
      }
    }
    const int caught_count = std::popcount(caught);
    // Counts one '1' per period caught and one '0' per other period, as if the history had been
    // written out as codes.
    for (int k = 0; k < caught_count; ++k) state_.code_counts.count(static_cast<unsigned char>('1'));
    for (int k = caught_count; k < periods; ++k) state_.code_counts.count(static_cast<unsigned char>('0'));
    state_.add(last_row_, caught, lost != 0, 1, 0);
  }
  // Every animal has been seen before this fails, so the count of animals caught again after a
  // loss is complete.
  if (lost_after != 0) {
    fail("an animal not released cannot be caught again: " + first_lost_after +
         (lost_after > 1 ? " (and " + with_commas(lost_after - 1) + " more animals like it)" : "") + "; see column " +
         column_words(lost_column_) + ", value " + quoted(lost_value_));
  }

  state_.derived_intervals.clear();
  // One interval per pair of neighbouring periods, the difference of their keys: keys 5, 12, 20
  // give "7" and "8".
  for (std::size_t k = 1; k < sorted_.size(); ++k) state_.derived_intervals.push_back(std::to_string(sorted_[k] - sorted_[k - 1]));

  shape_ = "one row per capture, occasions " + key_label(sorted_.front()) + " to " + key_label(sorted_.back());
  if (kind_ == Kind::dates) {
    shape_ += by_ == OccasionBy::week ? " by calendar week (Monday to Sunday)" : " by " + std::string(occasion_unit(by_));
    if (any_slash_) shape_ += ", dates " + order_words(order_) + " (" + order_why_ + ")";
  }
}

// Describes every column's role and the shape found; the occasion column's reason becomes what it
// was read as once known.
void CaptureTable::describe(ImportReading& reading) const {
  reading.columns.clear();
  for (std::size_t k = 0; k < names_.size(); ++k) {
    ColumnReading column;
    column.column = k + 1;
    column.name = names_[k];
    column.role = roles_[k];
    column.given = roles_[k] != ColumnRole::not_read;
    column.why = why_[k];
    if (k == occasion_ && kind_ != Kind::unknown) {
      column.why = kind_ == Kind::numbers ? "whole numbers" : "dates";
    }
    reading.columns.push_back(std::move(column));
  }
  reading.shape = shape_;
  if (!names_.empty() && names_[0].empty() && names_.size() > 1) reading.shape += ", row names";
}

std::string CaptureTable::counts() const { return "none, one animal per ID"; }

std::string CaptureTable::groups() const {
  // Nothing is listed without a group column, before check_levels has counted, or with more than
  // 20 levels.
  if (group_ == kNone || level_animals_.empty() || levels_.size() > kListedLevels) return {};
  std::vector<std::size_t> order(levels_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return levels_[a] < levels_[b]; });
  // A column without a header name is shown by its number.
  std::string text = names_[group_].empty() ? "column " + std::to_string(group_ + 1) : shown(names_[group_]);
  text += ":";
  for (const std::size_t i : order) text += " " + quoted(levels_[i]) + " " + with_commas(level_animals_[i]);
  text += " animals";
  if (level_given_) text += " (" + quoted(level_) + " chosen)";
  return text;
}

}  // namespace

// The only way the import creates this reader; it keeps a reference to `state`, which must outlive
// it.
std::unique_ptr<RowReader> make_capture_table(ImportState& state) { return std::make_unique<CaptureTable>(state); }

}  // namespace obrantis::import
