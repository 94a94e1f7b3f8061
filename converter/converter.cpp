/*
 * Runs one whole conversion in memory and packs all it produces into a ConversionResult. convert
 * gives run_conversion a console stream and a diagnostics stream that append to the result's
 * strings, and a MemoryFiles whose work file and model script are the result's own strings. When
 * the run returns, the tallies are copied out of the conversion record and the captured standard
 * error is split into warnings and a failure text. Any std::exception that escapes is turned into
 * a failed result.
 */
#include "converter/converter.h"

#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>

#include "converter/conversion_run.h"
#include "converter/memory_text.h"
#include "core/conversion.h"

namespace obrantis {
namespace {

/// A run's two files as strings. The folder starts empty: the work file is
/// empty from the run's start, and the model script exists once opened.
class MemoryFiles final : public RunFiles {
 public:
  // Both strings belong to the caller's result and must outlive this object.
  MemoryFiles(std::string& work, std::optional<std::string>& script) : work_(work), script_(script) {}

  void open_work_file() override {}
  // Empties the work string and points the one shared buffer at it, so the text written from here
  // on is the whole work file.
  std::streambuf& work_file_text() override {
    work_.clear();
    text_.retarget(work_);
    return text_;
  }
  void close_work_file() override {}
  // The tables are read in place through a ViewSource over work_, not a copy. The source and
  // stream are kept as members so they stay alive after this returns, while the reader reads from
  // them.
  void read_back_work_file(LineReader& reader) override {
    source_ = std::make_unique<ViewSource>(work_);
    stream_ = std::make_unique<std::istream>(source_.get());
    reader.restart(*stream_, kWorkFileName);
  }
  // emplace gives model_script a value, starting empty, only once the run gets this far. A run
  // that stops earlier leaves it nullopt.
  std::streambuf& open_model_script() override {
    script_.emplace();
    text_.retarget(*script_);
    return text_;
  }
  void close_model_script() override {}

 private:
  std::string& work_;
  std::optional<std::string>& script_;
  // One buffer serves both files in turn. It starts on work_, which is declared before it and is
  // therefore already bound.
  StringText text_{work_};
  std::unique_ptr<ViewSource> source_;
  std::unique_ptr<std::istream> stream_;
};

// Copies the fixed 1-based arrays into vectors sized for the periods read. A zero or negative nyrs
// gives zero periods and empty vectors.
Tallies tallies_of(const Conversion& conv) {
  Tallies t;
  t.periods = conv.nyrs > 0 ? conv.nyrs : 0;
  t.records_read = conv.records_read;
  const std::string_view title = view(conv.title);
  // For an all-blank title, find_last_not_of gives npos, and npos + 1 wraps to 0, so the title
  // becomes empty.
  t.title = std::string(title.substr(0, title.find_last_not_of(' ') + 1));
  const auto n = static_cast<std::size_t>(t.periods);
  t.released_.resize(2 * n);
  t.lost_.resize(2 * n);
  t.marray_.resize(2 * n * n);
  for (int s = 0; s < 2; ++s) {
    for (int i = 1; i <= t.periods; ++i) {
      // For example, with n = 7, s = 1 and i = 2, row is 8, and that row's m-array entries start
      // at 8 * 7 = 56.
      const std::size_t row = static_cast<std::size_t>(s) * n + static_cast<std::size_t>(i - 1);
      t.released_[row] = conv.nu(i, s, 0);
      t.lost_[row] = conv.nu(i, s, 1);
      for (int j = 1; j <= t.periods; ++j) t.marray_[row * n + static_cast<std::size_t>(j - 1)] = conv.r(s, i, j);
    }
  }
  return t;
}

/// Sorts the lines of standard error into warnings and the failure.
void sort_diagnostics(ConversionResult& result) {
  constexpr std::string_view kPrefix = "obrantis: ";
  constexpr std::string_view kWarning = "obrantis: warning: ";
  std::string_view rest = result.diagnostics;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // The last piece may have no newline; npos then empties rest and ends the loop. A trailing
    // newline also empties it, so no blank line is recorded.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.starts_with(kWarning)) {
      result.warnings.emplace_back(line.substr(kWarning.size()));
      continue;
    }
    if (!result.failure.empty()) result.failure += '\n';
    result.failure += line.starts_with(kPrefix) ? line.substr(kPrefix.size()) : line;
  }
}

}  // namespace

ConversionResult convert(std::istream& input, const std::string& name) noexcept {
  ConversionResult result;
  try {
    auto conv = std::make_unique<Conversion>();
    StringText console(result.console);
    StringText diagnostics(result.diagnostics);
    std::ostream out(&console);
    std::ostream err(&diagnostics);
    MemoryFiles files(result.work_file, result.model_script);
    result.status = run_conversion(*conv, input, out, err, files, name.empty() ? "standard input" : name);
    result.tallies = tallies_of(*conv);
    sort_diagnostics(result);
  } catch (const std::exception& e) {
    // Only the allocator throws past the run, which catches its own failures.
    result = ConversionResult{};
    result.status = kExitFailure;
    // The reset drops any partial console text, work file or script. The diagnostics are then
    // rebuilt in the run's own "obrantis: " form.
    result.failure = dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what();
    result.diagnostics = "obrantis: " + result.failure + "\n";
  }
  return result;
}

// The bytes are read where they lie and need only stay valid for this call.
ConversionResult convert(std::string_view input) noexcept {
  ViewSource source(input);
  std::istream in(&source);
  return convert(in);
}

}  // namespace obrantis
