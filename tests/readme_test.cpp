// The README's examples, run: every input it shows converts with the status it states, its
// tables of directives, intervals and layouts mean what they say, the output it quotes is what
// the converter writes, and its `obrantis import` commands write files that convert.
//
// An example is picked out by a marker line in README.md, invisible when the page is shown:
//   <!-- readme-test: KIND key=value ... -->
// followed (after blank lines at most) by a fenced block or a table. The kinds:
//   input status=N [records=R]     the block is a whole input file; it converts with status N
//   script-lines SOURCE            the block's lines stand, in a row, in the model script of
//   work-file-lines SOURCE         SOURCE (an examples/ file, or "previous": the last input)
//   header-of FILE same-script-as=OTHER
//                                  FILE begins with the block, and gives OTHER's model script
//   file NAME                      the block is saved as NAME for the commands below it
//   directive-table                every code in the Example column is accepted in a file
//   interval-table periods=P       each row's INTERVALS lines write the lengths in column 2
//   layout-table periods=P codes=C frequency=F
//                                  each row's record decodes to the codes C and frequency F
//   field-table periods=P          each row's line, read with its layout, counts column 3's
//                                  animals in the first period's cohort
//   import records=R [same-tables-as=NAME]
//                                  the block is one `obrantis import FILE ...` command (its
//                                  "> OUT" or "| obrantis" aside), run beside the saved files,
//                                  ed.inp and the published files of ../shared/realdata/raw/;
//                                  it imports, and the file it writes converts with R records
//                                  read and the tables of ../shared/realdata/NAME

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tests/scratch.h"

namespace obrantis {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

const fs::path kSource = OBRANTIS_SOURCE_DIR;

/// One marked example of the README.
struct Example {
  int line = 0;                                ///< README line of the marker
  std::string kind;
  std::vector<std::string> words;              ///< arguments without "="
  std::map<std::string, std::string> options;  ///< key=value arguments
  std::vector<std::string> block;              ///< lines of the fenced block
  std::vector<std::vector<std::string>> rows;  ///< cells of the table's body rows
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// The text of every `code span` in a table cell.
std::vector<std::string> code_spans(const std::string& cell) {
  std::vector<std::string> spans;
  static const std::regex span("`([^`]+)`");
  for (std::sregex_iterator it(cell.begin(), cell.end(), span), end; it != end; ++it) {
    spans.push_back((*it)[1]);
  }
  return spans;
}

std::vector<std::string> table_cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string body = trim(row);
  if (body.starts_with('|')) body.erase(0, 1);
  if (body.ends_with('|')) body.pop_back();
  std::istringstream in(body);
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(trim(cell));
  return cells;
}

struct Readme {
  std::vector<Example> examples;
  std::vector<std::string> problems;  ///< markers without a block, unmarked input blocks
};

Readme parse_readme() {
  Readme readme;
  const auto text = read_file(kSource / "README.md");
  if (!text) {
    readme.problems.push_back("README.md cannot be read");
    return readme;
  }
  const auto lines = split_lines(*text);
  static const std::regex marker(R"(^<!-- readme-test: (.*) -->$)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (std::regex_match(lines[i], match, marker)) {
      Example example;
      example.line = static_cast<int>(i) + 1;
      std::istringstream words(match[1].str());
      words >> example.kind;
      for (std::string word; words >> word;) {
        const auto eq = word.find('=');
        if (eq == std::string::npos) {
          example.words.push_back(word);
        } else {
          example.options[word.substr(0, eq)] = word.substr(eq + 1);
        }
      }
      std::size_t j = i + 1;
      while (j < lines.size() && trim(lines[j]).empty()) ++j;
      if (j < lines.size() && lines[j].starts_with("```")) {
        for (++j; j < lines.size() && !lines[j].starts_with("```"); ++j) example.block.push_back(lines[j]);
        i = j;
      } else if (j + 1 < lines.size() && lines[j].starts_with('|')) {
        for (j += 2; j < lines.size() && lines[j].starts_with('|'); ++j) example.rows.push_back(table_cells(lines[j]));
        i = j - 1;
      } else {
        readme.problems.push_back("README line " + std::to_string(example.line) + ": marker without a block or table");
        continue;
      }
      readme.examples.push_back(std::move(example));
      continue;
    }
    if (lines[i].starts_with("```")) {
      // An opening fence: an input file shown without a marker would never be run.
      std::size_t j = i + 1;
      const bool input = j < lines.size() && lines[j].starts_with("TITLE ");
      if (input) {
        readme.problems.push_back("README line " + std::to_string(j + 1) + ": an input file without a readme-test marker");
      }
      while (j < lines.size() && !lines[j].starts_with("```")) ++j;
      i = j;
    }
  }
  return readme;
}

const Readme& readme() {
  static const Readme parsed = parse_readme();
  return parsed;
}

std::vector<const Example*> examples_of(const std::string& kind) {
  std::vector<const Example*> found;
  for (const auto& example : readme().examples) {
    if (example.kind == kind) found.push_back(&example);
  }
  return found;
}

std::string trace(const Example& example) {
  return "README line " + std::to_string(example.line) + ": " + example.kind;
}

/// What a whole run of one input left: status, console, and the two files.
struct Converted {
  testing::RunResult result;
  std::string script;
  std::string work_file;
};

Converted convert_text(const std::string& input) {
  ScratchDir dir;
  Converted converted;
  converted.result = convert(input, dir.path());
  converted.script = read_file(dir / kModelScriptName).value_or("");
  converted.work_file = read_file(dir / kWorkFileName).value_or("");
  return converted;
}

std::string records_read(int records) {
  std::string count = std::to_string(records);
  return std::string(11 - count.size(), ' ') + count + "  records read\n";
}

/// Whether `lines` stand one after the other, whole, among the lines of `text`.
bool holds_lines_in_a_row(const std::string& text, const std::vector<std::string>& lines) {
  const std::string wanted = join_lines(lines);
  return ("\n" + text).find("\n" + wanted) != std::string::npos;
}

TEST(Readme, EveryMarkerHasItsBlockAndEveryInputIsMarked) {
  for (const auto& problem : readme().problems) ADD_FAILURE() << problem;
  static const std::vector<std::string> kinds = {
      "input",     "script-lines",    "work-file-lines", "header-of",     "file",
      "directive-table", "interval-table", "layout-table", "field-table", "import"};
  for (const auto& example : readme().examples) {
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), example.kind), kinds.end()) << trace(example);
  }
  // The README shows at least these; a marker lost in an edit shows up here.
  EXPECT_GE(examples_of("input").size(), 4u);
  EXPECT_GE(examples_of("import").size(), 4u);
  for (const auto* kind : {"script-lines", "work-file-lines", "header-of", "directive-table",
                           "interval-table", "layout-table", "field-table"}) {
    EXPECT_FALSE(examples_of(kind).empty()) << kind;
  }
}

// Inputs in code blocks, and the output quoted from them or from the bundled examples.
TEST(Readme, InputsConvertWithTheStatusShownAndQuotedOutputIsWritten) {
  std::optional<Converted> previous;
  for (const auto& example : readme().examples) {
    SCOPED_TRACE(trace(example));
    if (example.kind == "input") {
      previous = convert_text(join_lines(example.block));
      const int status = std::stoi(example.options.at("status"));
      EXPECT_EQ(previous->result.status, status);
      if (status == kExitConverted) {
        EXPECT_EQ(previous->result.err, "");
      } else if (status == kExitFailure) {
        EXPECT_TRUE(previous->result.err.starts_with("obrantis: ")) << previous->result.err;
      }
      if (example.options.contains("records")) {
        EXPECT_TRUE(previous->result.out.ends_with(records_read(std::stoi(example.options.at("records")))))
            << previous->result.out;
      }
    } else if (example.kind == "script-lines" || example.kind == "work-file-lines") {
      ASSERT_EQ(example.words.size(), 1u);
      Converted source;
      if (example.words[0] == "previous") {
        ASSERT_TRUE(previous) << "no input shown before it";
        source = *previous;
      } else {
        const auto input = read_file(kSource / example.words[0]);
        ASSERT_TRUE(input) << example.words[0];
        source = convert_text(*input);
      }
      EXPECT_EQ(source.result.status, kExitConverted);
      const auto& written = example.kind == "script-lines" ? source.script : source.work_file;
      EXPECT_TRUE(holds_lines_in_a_row(written, example.block)) << join_lines(example.block);
    }
  }
}

/// `text` with every line end (CR LF, LF or a lone CR) written as `end`.
std::string with_line_ends(const std::string& text, const std::string& end) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      result += end;
    } else {
      result += text[i];
    }
  }
  return result;
}

/// The three kinds of line ends a file may come with: Unix, Windows and a lone CR.
const std::vector<std::pair<std::string, std::string>> kLineEnds = {
    {"LF", "\n"}, {"CR LF", "\r\n"}, {"lone CR", "\r"}};

// The header lines put in front of a published .inp file turn it into an example that gives
// the same model script as the same birds written as counted histories.
TEST(Readme, InpHeaderGivesTheSameScriptAsTheCountedHistories) {
  for (const auto* example : examples_of("header-of")) {
    SCOPED_TRACE(trace(*example));
    ASSERT_EQ(example->words.size(), 1u);
    const auto file = read_file(kSource / example->words[0]);
    const auto other = read_file(kSource / example->options.at("same-script-as"));
    ASSERT_TRUE(file && other);
    const auto lines = split_lines(*file);
    ASSERT_GT(lines.size(), example->block.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + example->block.size()), example->block);
    const auto counted = convert_text(*other);
    EXPECT_EQ(counted.result.status, kExitConverted);
    // The file as it is, and with the published lines below the header given other line ends.
    std::size_t body = 0;
    for (std::size_t line = 0; line < example->block.size(); ++line) body = file->find('\n', body) + 1;
    std::vector<std::pair<std::string, std::string>> forms = {{"as shipped", *file}};
    for (const auto& [ends, end] : kLineEnds) {
      forms.emplace_back(ends + " line ends", file->substr(0, body) + with_line_ends(file->substr(body), end));
    }
    for (const auto& [form, text] : forms) {
      SCOPED_TRACE(form);
      const auto inp = convert_text(text);
      EXPECT_EQ(inp.result.status, kExitConverted);
      EXPECT_EQ(inp.result.err, "");
      EXPECT_FALSE(inp.script.empty());
      EXPECT_EQ(inp.script, counted.script);
    }
  }
}

const std::string kRecord = "10110   4";

// Every directive of the table's Example column, in a small file that converts without it.
TEST(Readme, DirectiveExamplesAreAccepted) {
  for (const auto* table : examples_of("directive-table")) {
    for (const auto& row : table->rows) {
      ASSERT_GE(row.size(), 2u) << trace(*table);
      for (const auto& directive : code_spans(row[1])) {
        SCOPED_TRACE(trace(*table) + ": " + directive);
        const auto run = convert_text("TITLE Directive example\nFORMAT (5I1,I4)\nPERIODS=5\n" + directive +
                                      "\n" + kRecord + "\n");
        EXPECT_EQ(run.result.status, kExitConverted);
        EXPECT_EQ(run.result.err, "");
      }
    }
  }
}

/// The interval lengths of the model script's interval statement; none without one.
std::vector<double> interval_lengths(const std::string& script) {
  std::vector<double> lengths;
  const auto lines = split_lines(script);
  auto line = std::find(lines.begin(), lines.end(), "INTERVALS=");
  if (line == lines.end()) return lengths;
  for (++line; line != lines.end() && *line != ";"; ++line) {
    std::istringstream values(*line);
    for (double value; values >> value;) lengths.push_back(value);
  }
  return lengths;
}

TEST(Readme, IntervalExamplesWriteTheLengthsShown) {
  for (const auto* table : examples_of("interval-table")) {
    const std::string periods = table->options.at("periods");
    for (const auto& row : table->rows) {
      ASSERT_GE(row.size(), 2u) << trace(*table);
      SCOPED_TRACE(trace(*table) + ": " + row[0]);
      std::string directives;
      for (const auto& directive : code_spans(row[0])) directives += directive + "\n";
      ASSERT_FALSE(directives.empty());
      const auto run = convert_text("TITLE Interval example\nFORMAT (" + periods + "I1,I4)\nPERIODS=" + periods +
                                    "\n" + directives + kRecord + "\n");
      EXPECT_EQ(run.result.status, kExitConverted);
      std::vector<double> shown;
      if (!row[1].starts_with("none")) {
        std::istringstream values(row[1]);
        for (double value; values >> value;) shown.push_back(value);
        EXPECT_EQ(shown.size(), std::stoul(periods) - 1) << "PERIODS - 1 lengths are written";
      }
      EXPECT_EQ(interval_lengths(run.script), shown);
    }
  }
}

// Each layout reads its record to the same codes and frequency as the plainest layout, and so
// gives the same model script; a PRED column marks the animals in both.
TEST(Readme, LayoutExamplesReadTheirRecords) {
  for (const auto* table : examples_of("layout-table")) {
    const std::string periods = table->options.at("periods");
    const std::string codes = table->options.at("codes");
    const std::string frequency = table->options.at("frequency");
    ASSERT_EQ(codes.size(), std::stoul(periods));
    for (const auto& row : table->rows) {
      ASSERT_GE(row.size(), 2u) << trace(*table);
      SCOPED_TRACE(trace(*table) + ": " + row[0]);
      const auto layout = code_spans(row[0]);
      const auto record = code_spans(row[1]);
      ASSERT_FALSE(layout.empty());
      ASSERT_EQ(record.size(), 1u);
      std::string pred;
      std::string plain_record = codes + std::string(4 - frequency.size(), ' ') + frequency;
      if (layout.size() > 1) {
        pred = layout[1] + "\n";
        const auto column = std::stoul(layout[1].substr(layout[1].find('=') + 1));
        plain_record += std::string(column - 1 - plain_record.size(), ' ') + "M";
      }
      const std::string header = "TITLE Layout example\n" + pred + "PERIODS=" + periods + "\n";
      const auto shown = convert_text(header + "FORMAT " + layout[0] + "\n" + record[0] + "\n");
      const auto plain = convert_text(header + "FORMAT (" + periods + "I1,I4)\n" + plain_record + "\n");
      EXPECT_EQ(shown.result.status, kExitConverted);
      EXPECT_EQ(shown.result.err, "");
      EXPECT_EQ(plain.result.status, kExitConverted);
      EXPECT_EQ(shown.script, plain.script);
    }
  }
}

// Each line, read with its layout, counts the animals shown: they are all released at the
// first period after a first capture, so they make the u(1) cohort.
TEST(Readme, FieldExamplesCountTheAnimalsShown) {
  for (const auto* table : examples_of("field-table")) {
    const std::string periods = table->options.at("periods");
    for (const auto& row : table->rows) {
      ASSERT_GE(row.size(), 3u) << trace(*table);
      SCOPED_TRACE(trace(*table) + ": " + row[0] + " " + row[1]);
      const auto layout = code_spans(row[0]);
      const auto line = code_spans(row[1]);
      ASSERT_EQ(layout.size(), 1u);
      ASSERT_EQ(line.size(), 1u);
      const std::string animals = row[2].substr(0, row[2].find(' '));
      const auto run = convert_text("TITLE Field example\nFORMAT " + layout[0] + "\nPERIODS=" + periods + "\n" +
                                    line[0] + "\n");
      EXPECT_EQ(run.result.status, kExitConverted);
      EXPECT_NE(run.script.find("\nCOHORT=" + animals + " /* u(  1)"), std::string::npos) << run.script;
    }
  }
}

}  // namespace
}  // namespace obrantis

namespace obrantis {
namespace {

/// The words of a command line as sh splits them: blanks between, '...' and "..." quoting.
std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'' || c == '"') {
      const auto close = line.find(c, i + 1);
      word += line.substr(i + 1, close - i - 1);
      i = close;
      in_word = true;
    } else if (c == ' ') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

/// The model script and work file of a conversion without the title line.
std::string tables_without_title(const std::string& input) {
  const auto converted = convert_text(input);
  const auto without_title = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
  return without_title(converted.script) + without_title(converted.work_file);
}

// Each `obrantis import` example imports the file it names, and what it writes converts.
TEST(Readme, ImportExamplesWriteFilesThatConvert) {
  const fs::path real_data = kSource / ".." / "shared" / "realdata";
  const auto dipper = read_file(kSource / "examples" / "dipper_inp.txt");
  ASSERT_TRUE(dipper);
  std::string ed_inp = *dipper;
  for (int header_line = 0; header_line < 3; ++header_line) ed_inp.erase(0, ed_inp.find('\n') + 1);
  std::map<std::string, std::string> files = {{"ed.inp", ed_inp}};
  for (const auto& example : readme().examples) {
    if (example.kind == "file") {
      files[example.words[0]] = join_lines(example.block);
      continue;
    }
    if (example.kind != "import") continue;
    SCOPED_TRACE(trace(example));
    ASSERT_EQ(example.block.size(), 1u);
    auto words = shell_words(example.block[0]);
    // What follows the command (a redirection, a pipe into the converter) is the shell's.
    const auto shell = std::find_if(words.begin(), words.end(), [](const std::string& w) { return w == ">" || w == "|"; });
    words.erase(shell, words.end());
    ASSERT_GE(words.size(), 3u);
    ASSERT_EQ(words[0], "obrantis");
    ASSERT_EQ(words[1], "import");
    ScratchDir dir;
    bool available = true;
    for (auto& word : words) {
      if (files.contains(word)) {
        write_file(dir / word, files.at(word));
        word = (dir / word).string();
      } else if (word.find('.') != std::string::npos && !word.starts_with("-") && word.find('=') == std::string::npos &&
                 word.find(',') == std::string::npos) {
        // A published file: used when the real data lie beside the project.
        available = fs::exists(real_data / "raw" / word);
        word = (real_data / "raw" / word).string();
      }
    }
    if (!available) {
      std::cout << trace(example) << ": skipped, the published file is not here\n";
      continue;
    }
    const std::vector<std::string_view> args(words.begin() + 1, words.end());
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(run_command(args, false, in, out, err, dir.path()), 0) << err.str();
    const auto converted = convert_text(out.str());
    EXPECT_EQ(converted.result.status, kExitConverted) << converted.result.out;
    EXPECT_EQ(converted.result.err, "");
    EXPECT_TRUE(converted.result.out.ends_with(records_read(std::stoi(example.options.at("records")))))
        << converted.result.out;
    if (example.options.contains("same-tables-as")) {
      const auto expected = read_file(real_data / example.options.at("same-tables-as"));
      ASSERT_TRUE(expected);
      EXPECT_EQ(tables_without_title(out.str()), tables_without_title(*expected));
    }
  }
}

}  // namespace
}  // namespace obrantis
