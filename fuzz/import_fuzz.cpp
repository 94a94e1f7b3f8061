// The importer on arbitrary bytes. The first byte picks the options (shape,
// --pool, a code map, a round trip through one row per capture); the rest is
// the file. Whatever the importer accepts
// must round-trip: the file it writes is a well-formed converter input that
// the converter reads whole, and the converter's tallies of it are the
// m-array of the histories read, tallied here from the input by a reader of
// its own (history strings; for the other shapes, from the records written).
// The import command, which reads its file in blocks of 64 KiB, must give
// the same file or the same failure as the import of the bytes whole.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/import_command.h"
#include "converter/converter.h"
#include "core/conversion.h"
#include "fuzz/split_lines.h"
#include "import/import.h"

namespace {

using namespace obrantis;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

/// Release, loss and next-capture counts by period and state: an animal's
/// first capture in state 0 (unmarked), every later one in state 1 (marked).
struct MArray {
  std::map<std::pair<int, int>, std::int64_t> released, lost;
  std::map<std::tuple<int, int, int>, std::int64_t> next;

  /// A history of caught periods (1-based, ascending) of `animals` animals.
  void add(const std::vector<int>& caught, std::int64_t animals, bool loss) {
    if (caught.empty() || animals == 0) return;
    for (std::size_t k = 0; k + 1 < caught.size(); ++k) {
      const int state = k == 0 ? 0 : 1;
      released[{state, caught[k]}] += animals;
      next[{state, caught[k], caught[k + 1]}] += animals;
    }
    const int state = caught.size() == 1 ? 0 : 1;
    (loss ? lost : released)[{state, caught.back()}] += animals;
  }
  bool operator==(const MArray& other) const {
    const auto trim = [](auto map) {
      std::erase_if(map, [](const auto& cell) { return cell.second == 0; });
      return map;
    };
    return trim(released) == trim(other.released) && trim(lost) == trim(other.lost) && trim(next) == trim(other.next);
  }
};

using fuzzing::split_lines;

/// Past this a count stops the import, so sums of counts stay far within 64 bits.
constexpr std::int64_t kCountLimit = 2147483647;

/// The m-array of a file of history strings with count columns, pooled,
/// read with the map "2=lost,3-9=1,.=0" when `mapped`, else 0 and 1 only;
/// nothing when a word after a history is not a whole number (a covariate,
/// which this reader does not tell from a count).
std::optional<MArray> read_histories(std::string_view input, bool mapped) {
  std::string text(input);
  bool in_comment = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!in_comment && text.compare(i, 2, "/*") == 0) {
      in_comment = true;
      text[i] = text[i + 1] = ' ';
      ++i;
    } else if (in_comment && text.compare(i, 2, "*/") == 0) {
      in_comment = false;
      text[i] = text[i + 1] = ' ';
      ++i;
    } else if (in_comment && text[i] != '\n' && text[i] != '\r') {
      text[i] = ' ';
    }
  }
  MArray m;
  for (const std::string_view line : split_lines(text)) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      const std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';') ++i;
      if (i > start) words.push_back(line.substr(start, i - start));
      if (i < line.size() && line[i] == ';') break;
    }
    if (words.empty()) continue;
    std::vector<int> caught;
    bool loss = false;
    for (std::size_t p = 0; p < words[0].size(); ++p) {
      const char c = words[0][p];
      const bool lost_code = mapped && c == '2';
      if (c == '1' || lost_code || (mapped && c >= '3' && c <= '9')) caught.push_back(static_cast<int>(p) + 1);
      loss |= lost_code;
    }
    std::int64_t released = words.size() == 1 ? 1 : 0;
    std::int64_t lost = 0;
    for (std::size_t k = 1; k < words.size(); ++k) {
      std::int64_t n = 0;
      const auto [end, error] = std::from_chars(words[k].data(), words[k].data() + words[k].size(), n);
      if (error != std::errc{} || end != words[k].data() + words[k].size() || n < -kCountLimit || n > kCountLimit) {
        return std::nullopt;
      }
      (n < 0 ? lost : released) += n < 0 ? -n : n;
    }
    if (loss) {
      lost += released;
      released = 0;
    }
    m.add(caught, released, false);
    m.add(caught, lost, true);
  }
  return m;
}

/// Checks the written file line by line and gives the m-array of its records.
MArray read_written(const std::string& file, int& periods, std::size_t& records) {
  const auto lines = split_lines(file);
  check(lines.size() >= 4, "a header and one record at least");
  check(lines[0].starts_with("TITLE ") && lines[0].size() <= 120, "a TITLE line within 120 columns");
  check(lines[1].starts_with("FORMAT (") && lines[1].find("I1,1X,I") != std::string_view::npos, "the FORMAT line");
  check(lines[2].starts_with("PERIODS="), "the PERIODS line");
  periods = std::stoi(std::string(lines[2].substr(8)));
  check(periods >= 1 && periods <= kMaxPeriods, "1 to 60 periods");
  const std::size_t width = std::stoul(std::string(lines[1].substr(lines[1].rfind('I') + 1)));
  MArray m;
  std::string previous;
  records = 0;
  for (std::size_t n = 3; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    check(line.size() <= 120, "lines within 120 columns");
    if (line.starts_with("INTERVALS")) continue;
    check(line.size() == static_cast<std::size_t>(periods) + 1 + width, "records of one width");
    const std::string_view history = line.substr(0, static_cast<std::size_t>(periods));
    check(history.find_first_not_of("01") == std::string_view::npos, "codes 0 and 1 only");
    check(history.find('1') != std::string_view::npos, "no record without a capture");
    const std::int64_t count = std::stoll(std::string(line.substr(static_cast<std::size_t>(periods) + 1)));
    check(count != 0 && count <= 2147483647 && count >= -2147483647, "counts that are not 0 and fit");
    const std::string key = std::string(history) + (count < 0 ? "b" : "a");
    check(previous.empty() || key < previous || (history == std::string_view(previous).substr(0, history.size()) &&
                                                 key > previous),
          "records in their order, each once");
    previous = key;
    std::vector<int> caught;
    for (std::size_t p = 0; p < history.size(); ++p) {
      if (history[p] == '1') caught.push_back(static_cast<int>(p) + 1);
    }
    m.add(caught, count < 0 ? -count : count, count < 0);
    ++records;
  }
  check(records <= static_cast<std::size_t>(kMaxRecords), "at most 32000 records");
  return m;
}

MArray converted(const std::string& file, int periods, std::size_t records) {
  const ConversionResult result = convert(file);
  check(result.status == kExitConverted, "the converter reads the written file");
  check(result.diagnostics.empty(), "without a warning");
  const Tallies& tallies = result.tallies;
  check(tallies.periods == periods, "the periods written");
  check(tallies.records_read == static_cast<std::int32_t>(records), "every record read");
  MArray m;
  for (int s = 0; s <= 1; ++s) {
    for (int i = 1; i <= periods; ++i) {
      m.released[{s, i}] = tallies.released(s, i);
      m.lost[{s, i}] = tallies.lost(s, i);
      for (int j = i + 1; j <= periods; ++j) m.next[{s, i, j}] = tallies.next_caught(s, i, j);
    }
  }
  return m;
}

/// Runs `obrantis import - OPTIONS` on `input` and checks that it ends as `whole`, the import of the bytes whole.
void check_command(std::string_view input, const ImportOptions& options, const ImportResult& whole) {
  std::vector<std::string_view> args = {"-"};
  const std::string_view shapes[] = {"", "histories", "table", "codes"};
  if (options.shape != ImportShape::automatic) {
    args.push_back("--shape");
    args.push_back(shapes[static_cast<int>(options.shape)]);
  }
  if (options.pool) args.push_back("--pool");
  if (!options.codes.empty()) args.insert(args.end(), {"--codes", options.codes});
  if (!options.intervals.empty()) args.insert(args.end(), {"--intervals", options.intervals});
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_import_command(args, in, out, err);
  check(status == whole.status, "the command: the same status");
  if (status == 0) {
    check(out.str() == whole.input_file, "the command: the same file");
    check(err.str() == whole.summary, "the command: the same summary");
  } else {
    const std::string message = err.str();
    check(out.str().empty(), "the command: no file after a failure");
    // A needed choice is worded after it as the options that answer it.
    check(message.starts_with("obrantis: import: ") && message.find(whole.failure) != std::string::npos &&
              message.find('\n') == message.size() - 1,
          "the command: the same failure, on one line");
  }
}

}  // namespace

/// The records written, again as one row per capture: each animal its own ID, a row for each
/// period it was caught in (occasion numbers 10 apart), "dead" on the loss of a loss record, the
/// rows in an order the fuzz input picks. Imported with --id, --occasion and --lost, they must
/// give the m-array of the records, over the periods in which some animal was caught.
void check_captures(const std::string& file, int periods, const MArray& written, std::uint8_t order) {
  constexpr std::int64_t kMaxAnimals = 3000;
  struct Row {
    std::string id;
    int period;
    bool dead;
  };
  std::vector<Row> rows;
  std::int64_t animals = 0;
  std::vector<bool> sampled(static_cast<std::size_t>(periods) + 1, false);
  const auto lines = split_lines(file);
  for (std::size_t n = 3; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    if (line.starts_with("INTERVALS")) continue;
    const std::int64_t count = std::stoll(std::string(line.substr(static_cast<std::size_t>(periods) + 1)));
    const std::int64_t herd = count < 0 ? -count : count;
    animals += herd;
    if (animals > kMaxAnimals) return;
    int last = 0;
    for (int p = 1; p <= periods; ++p) {
      if (line[static_cast<std::size_t>(p - 1)] == '1') last = p;
    }
    for (std::int64_t a = 0; a < herd; ++a) {
      const std::string id = "r" + std::to_string(n) + "-" + std::to_string(a);
      for (int p = 1; p <= periods; ++p) {
        if (line[static_cast<std::size_t>(p - 1)] != '1') continue;
        rows.push_back({id, p, count < 0 && p == last});
        sampled[static_cast<std::size_t>(p)] = true;
      }
    }
  }
  // A stride through the rows that the fuzz input picks, coprime with their number.
  std::size_t stride = 1 + order * 7919U;
  while (std::gcd(stride, rows.size()) != 1) ++stride;
  std::string table = "id,occasion,fate\n";
  for (std::size_t k = 0, at = 0; k < rows.size(); ++k, at = (at + stride) % rows.size()) {
    const Row& row = rows[at];
    table += row.id + "," + std::to_string(row.period * 10) + "," + (row.dead ? "dead" : "alive") + "\n";
  }
  ImportOptions options;
  options.id = "id";
  options.occasion = "occasion";
  options.lost = "fate=dead";
  const ImportResult result = import_histories(table, options);
  check(result.status == 0, "the captures of the records written import");
  // The periods in which no animal was caught are no occasion of the table.
  std::vector<int> rank(static_cast<std::size_t>(periods) + 1, 0);
  int ranked = 0;
  for (int p = 1; p <= periods; ++p) {
    if (sampled[static_cast<std::size_t>(p)]) rank[static_cast<std::size_t>(p)] = ++ranked;
  }
  MArray expected;
  for (const auto& [cell, n] : written.released) expected.released[{cell.first, rank[static_cast<std::size_t>(cell.second)]}] += n;
  for (const auto& [cell, n] : written.lost) expected.lost[{cell.first, rank[static_cast<std::size_t>(cell.second)]}] += n;
  for (const auto& [cell, n] : written.next) {
    const auto& [state, from, to] = cell;
    expected.next[{state, rank[static_cast<std::size_t>(from)], rank[static_cast<std::size_t>(to)]}] += n;
  }
  int captured_periods = 0;
  std::size_t records = 0;
  const MArray read_back = read_written(result.input_file, captured_periods, records);
  check(captured_periods == ranked, "one period per occasion of the captures");
  check(read_back == expected, "the captures tally as the records they were written from");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  ImportOptions options;
  const ImportShape shapes[] = {ImportShape::automatic, ImportShape::histories, ImportShape::table, ImportShape::codes};
  options.shape = shapes[choice & 3];
  options.pool = (choice & 4) != 0;
  const bool mapped = (choice & 8) != 0;
  if (mapped) options.codes = "2=lost,3-9=1,.=0";
  if ((choice & 16) != 0) options.intervals = "1,2.5";

  const ImportResult result = import_histories(input, options);
  check(result.status == 0 || result.status == 2, "status 0 or 2");
  check_command(input, options, result);
  if (result.status != 0) {
    check(!result.failure.empty() && result.input_file.empty(), "a failure has its message and no file");
    return 0;
  }
  check(result.failure.empty() && !result.summary.empty(), "an import has its summary");
  int periods = 0;
  std::size_t records = 0;
  const MArray written = read_written(result.input_file, periods, records);
  check(converted(result.input_file, periods, records) == written, "the converter tallies the records written");
  if ((choice & 32) != 0) check_captures(result.input_file, periods, written, data[size - 1]);

  // History strings in plain text, pooled: the histories read give the same m-array.
  const bool plain = !input.starts_with("\xEF\xBB\xBF") && !input.starts_with("\xFF\xFE") &&
                     !input.starts_with("\xFE\xFF");
  if (options.shape == ImportShape::histories && options.pool && plain) {
    const auto histories = read_histories(input, mapped);
    check(!histories || *histories == written, "the records written tally as the histories read");
  }
  return 0;
}
