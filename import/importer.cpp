/*
 * Drives an import from raw bytes to a finished input file. Bytes pass through the text decoder,
 * then the line splitter, then the comment stripper, and each line that holds text goes to a shape
 * reader chosen from the first such line. That reader fills the shared ImportState. finish flushes
 * what is still pending and ends the reader, and complete checks the tallies and writes the input
 * file and the summary. Options that need no file are checked in the constructor, and options with
 * no meaning for the shape are checked when the reader is made. Both public entry points run
 * inside guarded, along with a way to get the reading known so far.
 */
#include "import/importer.h"

#include "core/failure.h"
#include "import/choice.h"
#include "import/completion.h"
#include "import/cell_limits.h"
#include "import/codes_reader.h"
#include "import/histories_reader.h"
#include "import/import_state.h"
#include "import/input_writer.h"
#include "import/shape_detector.h"
#include "import/summary.h"
#include "import/table_reader.h"

namespace obrantis {

using namespace import;

namespace import {

// The order of checks matters: unknown codes, the count choice and the interval count are all
// checked before any record is examined. A file with an unmapped code or an unanswered count
// choice therefore fails even when histories were tallied.
ImportResult complete(ImportState& state, const std::vector<std::string>& given_intervals, ImportReading reading,
                      SummaryFigures figures) {
  const ImportOptions& options = state.options;
  // While reading, add only counts unknown codes and skips their histories; here the import ends
  // with the full list of them.
  if (state.code_counts.any_unknown()) state.code_counts.fail_unknown(state.codes);
  state.counts.check_choice();
  // Given lengths take the place of derived ones. Example: 4 periods have 3 intervals, so
  // --intervals 1,2 fails with "gives 2 lengths; 4 periods have 3 intervals".
  const std::vector<std::string>& intervals = given_intervals.empty() ? state.derived_intervals : given_intervals;
  if (!intervals.empty() && intervals.size() != static_cast<std::size_t>(state.periods - 1)) {
    fail(options.names.intervals + " gives " + std::to_string(intervals.size()) + " lengths; " +
         std::to_string(state.periods) + " periods have " + std::to_string(state.periods - 1) + " intervals");
  }
  if (given_intervals.empty()) {
    // Lengths worked out from the occasions must fit the model script too.
    for (const auto& length : intervals) {
      // Only the throw matters; the text is thrown away, and the message is rewrapped to point the
      // user at --intervals or --occasion-by instead of at the model script.
      try {
        static_cast<void>(interval_length_text(std::string_view(length)));
      } catch (const RuntimeFailure& failure) {
        fail("the intervals between the occasions: " + std::string(failure.what()) + "; give the lengths in a larger " +
             "unit with " + options.names.intervals + " (or, for dates, count the occasions by a larger unit with " +
             options.names.occasion_by + ")");
      }
    }
  }
  const auto records = state.histories.records();
  // An empty tally means every data line was skipped. The message gives the three tallies that did
  // the skipping, so the user sees which case applied, for example "0000 3" followed by "1101 0".
  if (records.empty()) {
    fail("no animal with a capture was read: " + with_commas(state.lines_without_animals) + " " +
         options.names.row + "s with no animals in the count taken, " + with_commas(state.other_group_rows) + " " +
         options.names.row + "s of other groups, " + with_commas(state.never_caught_animals) +
         " animals never caught");
  }

  check_cell_limits(records, state.periods);

  // The title made from the source names the count column chosen. For a table, a --group
  // COLUMN=LEVEL replaces that choice.
  std::string choice = state.counts.choice();
  if (options.group.find('=') != std::string::npos) choice = options.group;
  const std::string title = options.title.empty() ? made_title(options.source, choice) : options.title;

  reading.periods = state.periods;
  reading.intervals = intervals;
  reading.intervals_derived = given_intervals.empty() && !intervals.empty();

  figures.source = options.source;
  figures.shape = reading.shape;
  figures.columns = columns_summary(reading);
  figures.periods = state.periods;
  figures.data_lines = state.data_lines;
  figures.header_lines = state.header_lines;
  // A count report that the reader gave in finish is kept; only when the reader gave none is the
  // count columns' own report used.
  if (figures.counts.empty()) figures.counts = state.counts.report();
  figures.codes = state.code_counts.report(state.codes);
  figures.lines_without_animals = state.lines_without_animals;
  figures.other_group_rows = state.other_group_rows;
  figures.rows_without_id = state.rows_without_id;
  figures.captures = state.captures;
  figures.never_caught_lines = state.never_caught_lines;
  figures.never_caught_animals = state.never_caught_animals;
  // Only derived lengths are shown in the summary, joined by commas: "1", "2.5" becomes "1,2.5".
  // Given lengths are the user's own.
  if (reading.intervals_derived) {
    for (std::size_t k = 0; k < intervals.size(); ++k) figures.intervals += (k == 0 ? "" : ",") + intervals[k];
  }
  // Each record is one distinct history, with lost animals in records of their own. So animals are
  // summed over the records, histories is the number of records, and loss_records counts only the
  // lost ones.
  for (const auto& record : records) {
    figures.animals += record.animals;
    if (record.lost) {
      ++figures.loss_records;
      figures.lost_animals += record.animals;
    }
  }
  figures.histories = static_cast<std::int64_t>(records.size());

  ImportResult result;
  result.input_file = write_input_file(title, state.periods, intervals, records);
  result.summary = write_summary(figures);
  result.reading = std::move(reading);
  return result;
}

// Runs from the Importer constructor, so a bad option fails before any byte is read. A --group
// that holds "=" names a table's group level, so it may go with --pool.
std::vector<std::string> checked_options(const ImportOptions& options) {
  const OptionNames& names = options.names;
  if (options.pool && !options.group.empty() && options.group.find('=') == std::string::npos) {
    fail(names.group + " " + options.group + " and " + names.pool +
         ": take one count column or all of them, not both");
  }
  if (!options.occasion_by.empty() && options.occasion_by != "day" && options.occasion_by != "week" &&
      options.occasion_by != "month" && options.occasion_by != "year") {
    fail(names.occasion_by + " " + options.occasion_by + ": write day, week, month or year");
  }
  if (!options.date_order.empty() && options.date_order != "mdy" && options.date_order != "dmy") {
    fail(names.date_order + " " + options.date_order + ": write mdy (month/day/year) or dmy (day/month/year)");
  }
  // --counts accepts one or two digits only: "2" passes, while "100" and "2a" fail.
  if (!options.counts.empty() &&
      (options.counts.size() > 2 || options.counts.find_first_not_of("0123456789") != std::string::npos)) {
    fail(names.counts + " " + options.counts + ": write how many columns after the history are counts, e.g. 2");
  }
  if (!options.title.empty()) check_title(options.title, names.title);
  return options.intervals.empty() ? std::vector<std::string>{} : parse_intervals(options.intervals, names.intervals);
}

// Builds the status-2 result from a caught exception. A ChoiceNeeded also carries its
// ImportChoice, so a front end can word the choice. input_file and summary stay empty.
ImportResult failed(const std::exception& failure, ImportReading reading) {
  ImportResult result;
  result.status = 2;
  result.failure = failure.what();
  if (const auto* choice = dynamic_cast<const ChoiceNeeded*>(&failure)) result.choice = choice->choice();
  result.reading = std::move(reading);
  return result;
}

}  // namespace import

// Both steps throw on options that cannot be used, so a bad map, title, intervals value or option
// pair stops the import here.
Importer::Importer(ImportOptions options) : options_(std::move(options)) {
  intervals_ = checked_options(options_);
  state_ = std::make_unique<ImportState>(options_);
}

Importer::~Importer() = default;

// The splitter calls read_line once for each complete line, and a line split across blocks comes
// out whole. finish later hands on whatever the decoder and splitter still hold.
void Importer::feed(std::string_view bytes) {
  splitter_.feed(decoder_.decode(bytes), [this](std::string_view line) { read_line(line); });
}

void Importer::read_line(std::string_view line) {
  ++line_number_;
  bool had_comment = false;
  const std::string_view text = comments_.strip(line, line_number_, scratch_, had_comment);
  // A Ctrl-Z, which ends old DOS text files, is as good as a blank.
  if (text.find_first_not_of(" \t\x1A") == std::string_view::npos) {
    // A line that held only a comment is counted as a comment line, and any other empty line as a
    // blank line. Neither reaches a reader, so neither one picks the shape.
    ++(had_comment ? comment_lines_ : blank_lines_);
    return;
  }
  // The shape is fixed once, by the first line with text; automatic detection looks at that line
  // alone. Any shape other than table or codes is read as history strings.
  if (!reader_) {
    ImportShape shape = options_.shape;
    if (shape == ImportShape::automatic) shape = detect_shape(text);
    switch (shape) {
      case ImportShape::table: reader_ = std::make_unique<TableReader>(*state_); break;
      case ImportShape::codes: reader_ = std::make_unique<CodesReader>(*state_); break;
      default: reader_ = std::make_unique<HistoriesReader>(*state_); break;
    }
    check_options_for(shape);
  }
  reader_->read(text, line_number_);
}

// A table accepts every option, so the checks stop there. For the other shapes: --id, --occasion,
// --lost, --history and a --group holding "=" fail for both, --counts fails for codes, and --count
// fails for histories. Example: --count 2 on "1101 1" fails and points to --group.
void Importer::check_options_for(ImportShape shape) const {
  const std::string read_as = "the file is read as " +
                              std::string(shape == ImportShape::codes ? "codes per period" : "history strings");
  if (shape == ImportShape::table) return;
  const OptionNames& names = options_.names;
  if (!options_.counts.empty() && shape == ImportShape::codes) {
    fail(names.counts + " " + options_.counts + ": the columns after a history string are counted in files of history "
         "strings, and " + read_as + " (its count column is named with " + names.count + ")");
  }
  if (!options_.id.empty() || !options_.occasion.empty() || !options_.lost.empty()) {
    fail((!options_.id.empty() ? names.id : !options_.occasion.empty() ? names.occasion : names.lost) +
         " names a column of a table, and " + read_as + " (" + names.shape + " table reads it as a table)");
  }
  if (options_.group.find('=') != std::string::npos) {
    fail("--group " + options_.group + ": only a table has group columns, and " + read_as +
         " (--shape table reads it as a table)");
  }
  if (!options_.history.empty()) fail("--history names a column of a table, and " + read_as);
  if (!options_.count.empty() && shape == ImportShape::histories) {
    fail("--count names the count column of a table or of codes per period, and " + read_as +
         ": take one of its count columns with --group");
  }
}

// The decoder is flushed before the splitter, so the last bytes become a line, and a last line
// with no newline is still read. The two empty cases differ: no line at all, or lines that held
// only blanks, comments or a header.
ImportResult Importer::finish() {
  splitter_.feed(decoder_.finish(), [this](std::string_view line) { read_line(line); });
  splitter_.finish([this](std::string_view line) { read_line(line); });
  comments_.finish();
  ImportState& state = *state_;
  if (line_number_ == 0) fail("the file is empty");
  if (!reader_ || state.data_lines + state.header_lines == 0) {
    fail("no capture history was found: the file's " + std::to_string(line_number_) +
         " lines are all blank, comments or a header row");
  }
  // The reader is ended before the figures are taken, so groups() and counts() describe the
  // finished reading.
  reader_->finish();

  SummaryFigures figures;
  figures.encoding = std::string(decoder_.encoding());
  figures.lines = line_number_;
  figures.comment_lines = comment_lines_;
  figures.blank_lines = blank_lines_;
  figures.groups = reader_->groups();
  figures.counts = reader_->counts();
  return complete(state, intervals_, reading(), std::move(figures));
}

// Usable after a failure at any point after construction: without a reader it gives an empty
// reading with the periods known so far.
ImportReading Importer::reading() const {
  ImportReading reading;
  if (reader_) reader_->reading(reading);
  reading.periods = state_->periods;
  return reading;
}

// The bytes are fed in kBlock pieces, as the command line reads them, so an import in memory meets
// its first fault at the same place. If the constructor throws, importer stays null and the
// reading lambda gives an empty reading.
ImportResult import_histories(std::string_view bytes, const ImportOptions& options) noexcept {
  std::unique_ptr<Importer> importer;
  return guarded(
      [&] {
        importer = std::make_unique<Importer>(options);
        for (std::size_t at = 0; at < bytes.size(); at += Importer::kBlock) {
          importer->feed(bytes.substr(at, Importer::kBlock));
        }
        return importer->finish();
      },
      [&] { return importer ? importer->reading() : ImportReading{}; });
}

ImportResult import_blocks(const ImportOptions& options,
                           const std::function<std::size_t(char* buffer, std::size_t size)>& read) noexcept {
  std::unique_ptr<Importer> importer;
  return guarded(
      [&] {
        importer = std::make_unique<Importer>(options);
        std::vector<char> block(Importer::kBlock);
        while (const std::size_t got = read(block.data(), block.size())) importer->feed({block.data(), got});
        return importer->finish();
      },
      [&] { return importer ? importer->reading() : ImportReading{}; });
}

}  // namespace obrantis
