// Whole conversions on arbitrary bytes as standard input, in a scratch
// folder. Every run must end with status 0, 1 or 2, and a complete run must
// leave tallies and a model script that make sense.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "cli/folder_run.h"
#include "converter/converter.h"
#include "fuzz/split_lines.h"
#include "input/record_layout.h"

namespace {

namespace fs = std::filesystem;
using namespace obrantis;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

using fuzzing::split_lines;

/// The 120-column record that a line becomes, upper-cased when asked.
Line as_record(std::string_view text, bool upper) {
  Line line = blanks<kLineWidth>();
  for (std::size_t c = 0; c < text.size() && c < line.size(); ++c) {
    char ch = text[c];
    if (upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    line[c] = ch;
  }
  return line;
}

/// Whether a header-stage line ends the header, by the keyword-list rule.
bool ends_header(const Line& line) {
  if (static_cast<unsigned char>(line[0]) <= '9') return true;
  return std::string_view("TITL INTE FORM FIRS PERI PRED NUMB").find(std::string_view(line.data(), 4)) ==
         std::string_view::npos;
}

void check_records_read(const Conversion& conv, std::string_view input, const std::string& out,
                        const std::string& err) {
  // A UTF-8 byte-order mark at the very start is no part of the first line.
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  const auto lines = split_lines(input);
  // Echo lines are 76 characters, so input text inside them never starts a line.
  std::size_t echoes = 0;
  for (std::string_view line : split_lines(out)) echoes += line.starts_with("INPUT:");
  check(echoes >= 1 && echoes <= lines.size(), "one echo per header line");
  const bool record_in_hand = ends_header(as_record(lines[echoes - 1], true));
  const std::size_t available = record_in_hand ? lines.size() - echoes + 1 : 0;
  const std::size_t limit = static_cast<std::size_t>(kMaxRecords) + 1;
  const std::size_t expected = available < limit ? available : limit;
  const auto count = static_cast<std::size_t>(conv.records_read);
  check(count <= expected, "records-read count within the records held");
  if (count == expected) return;
  check(err.find("obrantis: warning: input line ") != std::string::npos &&
            err.find(": no capture record was tallied: ") != std::string::npos,
        "a records-read count short of the records held is warned about");
  // Fewer records were read: the layout must have given the end outcome on the last.
  RecordLayout layout(view(conv.layout));
  std::int32_t items[kMaxPeriods + 1];
  const std::size_t item_count = conv.nyrs > 0 ? static_cast<std::size_t>(conv.nyrs) + 1 : 1;
  const Line record = as_record(lines[echoes - 1 + count - 1], count == 1);
  check(layout.decode(record, std::span(items, item_count)) == Decode::end,
        "records-read count short only after the end outcome");
}

void check_tallies(const Conversion& conv) {
  for (int s = 0; s <= 1; ++s) {
    for (int i = 1; i <= conv.nyrs; ++i) {
      std::int64_t recaptured = 0;
      for (int j = 1; j <= conv.nyrs; ++j) {
        check(conv.r(s, i, j) >= 0, "recapture tallies are not negative");
        recaptured += conv.r(s, i, j);
      }
      check(recaptured <= conv.nu(i, s, 0), "recaptures never exceed releases");
    }
  }
}

void check_script(const fs::path& path, const Conversion& conv) {
  std::ifstream in(path, std::ios::binary);
  const std::string script(std::istreambuf_iterator<char>(in), {});
  check(!script.empty() && script.back() == '\n', "model script ends with a complete line");
  const auto lines = split_lines(script);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    check(lines[n].size() <= 1020, "model-script lines are at most 1020 characters");
    // The only empty line is the interval values line of a single period.
    if (lines[n].empty()) check(conv.nyrs <= 1 && n > 0 && lines[n - 1] == "INTERVALS=", "no empty lines");
  }
  check(lines.back() == " PROC TEST; PROC STOP;", "model script ends with the closing statement");
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path scratch_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("obrantis-run-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path dir = scratch_dir();
  fs::remove(dir / kWorkFileName);
  fs::remove(dir / kModelScriptName);

  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  auto conv = std::make_unique<Conversion>();
  const int status = run(in, out, err, dir, *conv);

  check(status == kExitConverted || status == kExitFormatError || status == kExitFailure, "exit status 0, 1 or 2");
  // Standard error holds whole lines of the converter's own, and, warnings
  // aside, a diagnostic exactly when the run did not convert: one line.
  const std::string errors = err.str();
  std::size_t diagnostics = 0;
  for (const std::string_view line : split_lines(errors)) {
    check(line.starts_with("obrantis: "), "every line on standard error is the converter's");
    if (!line.starts_with("obrantis: warning: ")) ++diagnostics;
  }
  check(errors.empty() || errors.back() == '\n', "standard error ends with a complete line");
  check(diagnostics == (status == kExitConverted ? 0u : 1u), "one diagnostic exactly when the run did not convert");

  // The conversion in memory gives the same bytes as the run in a folder.
  const ConversionResult memory = obrantis::convert(input);
  check(memory.status == status, "in memory: the same exit status");
  check(memory.console == out.str(), "in memory: the same console lines");
  check(memory.diagnostics == errors, "in memory: the same diagnostics and warnings");
  check(memory.model_script.has_value() == (status == kExitConverted), "in memory: a model script when converted");
  if (status != kExitConverted) return 0;
  check(memory.model_script == read_whole(dir / kModelScriptName), "in memory: the same model script");
  check(memory.work_file == read_whole(dir / kWorkFileName), "in memory: the same work file");
  check_tallies(*conv);
  check_records_read(*conv, input, out.str(), errors);
  check_script(dir / kModelScriptName, *conv);
  return 0;
}
