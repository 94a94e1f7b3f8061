#include "import/importer.h"

#include "core/failure.h"
#include "import/cell_limits.h"
#include "import/choice.h"
#include "import/codes_reader.h"
#include "import/histories_reader.h"
#include "import/import_state.h"
#include "import/input_writer.h"
#include "import/shape_detector.h"
#include "import/summary.h"
#include "import/table_reader.h"

namespace obrantis {

using namespace import;

Importer::Importer(ImportOptions options) : options_(std::move(options)) {
  if (options_.pool && !options_.group.empty() && options_.group.find('=') == std::string::npos) {
    fail("--group " + options_.group + " and --pool: take one count column or all of them, not both");
  }
  if (!options_.title.empty()) check_title(options_.title);
  if (!options_.intervals.empty()) intervals_ = parse_intervals(options_.intervals);
  state_ = std::make_unique<ImportState>(options_);
}

Importer::~Importer() = default;

void Importer::feed(std::string_view bytes) {
  splitter_.feed(decoder_.decode(bytes), [this](std::string_view line) { read_line(line); });
}

void Importer::read_line(std::string_view line) {
  ++line_number_;
  bool had_comment = false;
  const std::string_view text = comments_.strip(line, line_number_, scratch_, had_comment);
  // A Ctrl-Z, which ends old DOS text files, is as good as a blank.
  if (text.find_first_not_of(" \t\x1A") == std::string_view::npos) {
    ++(had_comment ? comment_lines_ : blank_lines_);
    return;
  }
  if (!reader_) {
    ImportShape shape = options_.shape;
    if (shape == ImportShape::automatic) shape = detect_shape(text);
    switch (shape) {
      case ImportShape::table: {
        auto table = std::make_unique<TableReader>(*state_);
        table_ = table.get();
        reader_ = std::move(table);
        break;
      }
      case ImportShape::codes: reader_ = std::make_unique<CodesReader>(*state_); break;
      default: reader_ = std::make_unique<HistoriesReader>(*state_); break;
    }
    check_options_for(shape);
  }
  reader_->read(text, line_number_);
}

void Importer::check_options_for(ImportShape shape) const {
  const std::string read_as = "the file is read as " +
                              std::string(shape == ImportShape::codes ? "codes per period" : "history strings");
  if (shape == ImportShape::table) return;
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

ImportResult Importer::finish() {
  splitter_.feed(decoder_.finish(), [this](std::string_view line) { read_line(line); });
  splitter_.finish([this](std::string_view line) { read_line(line); });
  comments_.finish();
  ImportState& state = *state_;
  if (line_number_ == 0) fail("the file is empty");
  if (!reader_ || state.data_lines == 0) {
    fail("no capture history was found: the file's " + std::to_string(line_number_) +
         " lines are all blank, comments or a header row");
  }
  reader_->finish();
  if (state.code_counts.any_unknown()) state.code_counts.fail_unknown(state.codes);
  state.counts.check_choice();
  if (!intervals_.empty() && intervals_.size() != static_cast<std::size_t>(state.periods - 1)) {
    fail("--intervals gives " + std::to_string(intervals_.size()) + " lengths; " + std::to_string(state.periods) +
         " periods have " + std::to_string(state.periods - 1) + " intervals");
  }
  const auto records = state.histories.records();
  if (records.empty()) {
    fail("no animal with a capture was read: " + with_commas(state.lines_without_animals) +
         " lines with no animals in the count taken, " + with_commas(state.never_caught_animals) +
         " animals never caught");
  }

  check_cell_limits(records, state.periods);

  std::string choice = state.counts.choice();
  if (options_.group.find('=') != std::string::npos) choice = options_.group;
  const std::string title = options_.title.empty() ? made_title(options_.source, choice) : options_.title;

  SummaryFigures figures;
  figures.source = options_.source;
  figures.shape = reader_->describe();
  figures.encoding = std::string(decoder_.encoding());
  figures.periods = state.periods;
  figures.lines = line_number_;
  figures.data_lines = state.data_lines;
  figures.header_lines = state.header_lines;
  figures.comment_lines = comment_lines_;
  figures.blank_lines = blank_lines_;
  figures.counts = state.counts.report();
  if (table_ != nullptr) figures.groups = table_->groups();
  figures.codes = state.code_counts.report(state.codes);
  figures.lines_without_animals = state.lines_without_animals;
  figures.never_caught_lines = state.never_caught_lines;
  figures.never_caught_animals = state.never_caught_animals;
  for (const auto& record : records) {
    figures.animals += record.animals;
    if (record.lost) {
      ++figures.loss_records;
      figures.lost_animals += record.animals;
    }
  }
  figures.histories = static_cast<std::int64_t>(records.size());

  ImportResult result;
  result.input_file = write_input_file(title, state.periods, intervals_, records);
  result.summary = write_summary(figures);
  return result;
}

ImportResult import_histories(std::string_view bytes, const ImportOptions& options) noexcept {
  ImportResult result;
  try {
    Importer importer(options);
    importer.feed(bytes);
    result = importer.finish();
  } catch (const ChoiceNeeded& needed) {
    result = ImportResult{};
    result.status = 2;
    result.failure = needed.what();
    result.choice = needed.choice();
  } catch (const RuntimeFailure& failure) {
    result = ImportResult{};
    result.status = 2;
    result.failure = failure.what();
  } catch (const std::exception& other) {
    result = ImportResult{};
    result.status = 2;
    result.failure = std::string("the import failed: ") + other.what();
  }
  return result;
}

}  // namespace obrantis
