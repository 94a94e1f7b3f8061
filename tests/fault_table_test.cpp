// Whole runs on bad input and file-system faults. Every run starts with a work
// file and a model script from an earlier run in its folder; each row says the
// exit status, the last console line, whether a diagnostic appears, and what
// became of both files. Nothing may be lost: a run that stops before the
// cohort tables leaves both old files byte-identical.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace obrantis {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Seeded into every folder before a run. Neither text ends the way a new work file (" \n") or a
// new model script (" PROC TEST; PROC STOP;\n") must end, so a row expecting a replaced file
// cannot pass on the old contents.
constexpr const char* kOldWork = "old work file\n";
constexpr const char* kOldScript = "old model script\n";

// What a row expects of a file after the run: old means byte-identical to the seeded text;
// replaced means only that a new file exists with the expected ending.
enum class After { old, replaced };

std::string header(const std::string& layout = "(3I1,I3)", int periods = 3) {
  return "TITLE fault\nFORMAT " + layout + "\nPERIODS=" + std::to_string(periods) + "\n";
}

// Each record is "110  1": under (3I1,I3) the codes 1, 1, 0 are in columns 1-3 and the frequency 1
// is right-aligned in columns 4-6.
std::string records(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "110  1\n";
  return text;
}

/// The last console line without its trailing blanks and line feed.
std::string last_line(const std::string& text) {
  // The early return keeps text.size() - 2 from wrapping below zero. Searching from size() - 2
  // skips the final line feed, so the '\n' found ends the line before the last one. For "a\nbc \n"
  // the search starts at index 4, finds '\n' at 1, gives "bc \n", and cutting after the last
  // character that is not a blank or line feed leaves "bc". With no earlier line feed the whole
  // text is the line; an all-blank line gives "" because npos + 1 wraps to 0.
  if (text.empty()) return "";
  const auto start = text.find_last_of('\n', text.size() - 2);
  std::string line = text.substr(start == std::string::npos ? 0 : start + 1);
  return line.substr(0, line.find_last_not_of(" \n") + 1);
}

// One row of the table. message is matched as a substring of standard error, so a row may hold
// only the start of a long diagnostic.
struct Fault {
  const char* name;
  std::string input;
  int status;
  const char* last_console_line;  // "" when nothing is written
  std::string message;            // a part of what standard error says; "" for nothing at all
  After work;
  After script;
};

TEST(FaultTable, BadInput) {
  std::string garbage;
  // A fixed arithmetic sequence, so the input is the same on every run: byte 0 is 7, byte 1 is
  // (131 + 7) % 256 = 138 (0x8A), byte 2 is 269 % 256 = 13. The first two are the bytes the
  // binary-garbage row expects after "INPUT:".
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  // A single line of 100000 '7' characters, placed where a record is due.
  const std::string wide(100000, '7');
  // The explicit length 14 is needed because the literal holds NUL bytes, at which a C-string
  // constructor would stop. It is the little-endian byte-order mark FF FE followed by "TITLE\n" in
  // two-byte units: 2 + 6 × 2 = 14 bytes.
  const std::string utf16("\xFF\xFET\0I\0T\0L\0E\0\n\0", 14);

  const Fault faults[] = {
      // Header values: the line, and what was expected.
      {"unreadable PRED value", "PRED=ten\n", 2, "INPUT:PRED=TEN", "input line 1: the PRED directive", After::old,
       After::old},
      {"unreadable PERIODS value", "PERIODS=x\n", 2, "INPUT:PERIODS=X", "input line 1: the PERIODS directive needs",
       After::old, After::old},
      {"PERIODS without =", "TITLE four periods\n", 2, "INPUT:TITLE FOUR PERIODS",
       "input line 1: the PERIODS directive needs a whole number of periods after \"=\" (any header line holding the "
       "word PERIODS",
       After::old, After::old},
      {"unreadable interval", header() + "INTERVALS=1,a\n", 2, "INPUT:INTERVALS=1,A",
       "input line 4: the INTERVALS directive needs an interval length for period 2 after the comma in column 12",
       After::old, After::old},
      {"start period against its parenthesis", header() + "INTERVALS(2)=0.5\n", 2, "INPUT:INTERVALS(2)=0.5",
       "input line 4: the INTERVALS directive needs a whole number (the first period) after \"(\"; write a blank "
       "before \")\": INTERVALS( 2 )=0.5",
       After::old, After::old},
      {"NYRS above 60", "PERIODS=61\n", 2, "INPUT:PERIODS=61", "input line 1: the PERIODS directive asks for 61",
       After::old, After::old},
      {"no PERIODS directive", "FORMAT (3I1,I3)\n110  5\n", 2, "INPUT:110  5",
       "input line 2: this line ended the header before any PERIODS directive",
       After::old, After::old},
      {"empty input", "", 2, "", "the input is empty: no PERIODS directive", After::old, After::old},
      {"UTF-16 text", utf16, 2, "", "standard input is UTF-16 text: save the capture-history file as plain text",
       After::old, After::old},
      // The format-error stop: the record's line, item, columns and content;
      // or the FORMAT directive's line, the column in the layout and why.
      {"letters in a field", header() + "110  5\n1a0  5\n", 1, " format error",
       "input line 5: cannot read the code of period 2 from column 2 (\"a\"): \"a\" in column 2 is not a digit",
       After::old, After::old},
      {"sign after the digits", header("(3I1,1X,I3)") + "110 5-\n", 1, " format error",
       "input line 4: cannot read the frequency from columns 5-7 (\"5- \"): the sign \"-\" in column 6", After::old,
       After::old},
      {"marked flag inside a field", header() + "PRED=6\n110 1M\n", 1, " format error",
       "input line 5: cannot read the frequency from columns 4-6 (\" 1M\"): \"M\" in column 6 is not a digit; a field "
       "holds only digits, blanks and one leading sign (this is the marked-flag column of PRED=6",
       After::old, After::old},
      {"malformed layout", header("(3I1,I3") + records(1), 1, " format error",
       "input line 2: cannot read the record layout \"(3I1,I3\" at its column 8: a \")\" is missing", After::old,
       After::old},
      {"layout with a tab", header("(3I1,\tI3)") + records(1), 1, " format error",
       "input line 2: cannot read the record layout \"(3I1,\\x09I3)\" at its column 6: a tab", After::old, After::old},
      {"byte-order mark inside a record", header() + "110  5\n\xEF\xBB\xBF" "011  2\n", 1, " format error",
       "input line 5: cannot read the code of period 1 from column 1 (\"\\xEF\"): \"\\xEF\" in column 1 is not a "
       "digit; a field holds only digits, blanks and one leading sign; this line holds a byte-order mark (the bytes "
       "EF BB BF) at column 1, which belongs only at the very start of a file: joining files moves it inside; "
       "remove it",
       After::old, After::old},
      {"layout with quoted text", header("(3I1,';',I3)") + records(1), 1, " format error",
       "at its column 6: quoted text and nH write text; they cannot read a record", After::old, After::old},
      {"unsupported descriptor", header("(3F1.0,I3)") + records(1), 1, " format error",
       "input line 2: the record layout \"(3F1.0,I3)\" has F at its column 3 where the code of period 1 is due",
       After::old, After::old},
      {"no FORMAT directive", "PERIODS=3\n110  5\n", 1, " format error",
       "no FORMAT directive was found in the header: the record layout is unknown", After::old, After::old},
      // Runs that convert but say what they noticed.
      {"layout shorter than PERIODS", header("(3I1)") + records(2), 0, "           1  records read",
       "warning: input line 4: no capture record was tallied: the record layout gives 3 integer fields before its "
       "closing parenthesis, and PERIODS=3 needs 4 (3 codes and the frequency)",
       After::replaced, After::replaced},
      {"layout longer than PERIODS", header("(4I1,I3)") + records(2), 0, "           2  records read",
       "warning: input line 2: the record layout holds 5 integer fields, and PERIODS=3 reads the first 4 (3 codes "
       "and the frequency), so the frequency comes from field 4, right after the last code",
       After::replaced, After::replaced},
      {"input ends in the header", header(), 0, "           0  records read", "", After::replaced, After::replaced},
      {"binary garbage", garbage, 2, "INPUT:\x07\x8a", "input line 1: this line ended the header before any PERIODS",
       After::old, After::old},
      {"a line of 100000 characters", header() + wide + "\n" + records(1), 0, "           2  records read", "",
       After::replaced, After::replaced},
      {"more than 32000 records", header() + records(32005), 0, "       32001  records read",
       "warning: input line 32004: more than 32000 capture records", After::replaced, After::replaced},
  };
  // Each row gets a fresh folder seeded with both old files, so no row sees what an earlier row
  // wrote.
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    ScratchDir dir;
    write_file(dir / kWorkFileName, kOldWork);
    write_file(dir / kModelScriptName, kOldScript);
    const auto result = testing::convert(fault.input, dir.path());
    EXPECT_EQ(result.status, fault.status);
    // On failure only the first 300 console characters are printed, which keeps the 32005-record
    // row readable.
    EXPECT_EQ(last_line(result.out), fault.last_console_line) << result.out.substr(0, 300);
    if (fault.message.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      // A diagnostic must carry the program prefix, contain the row's fragment, and hold exactly
      // one line feed: one line, never a second message.
      EXPECT_TRUE(result.err.starts_with("obrantis: ")) << result.err;
      EXPECT_NE(result.err.find(fault.message), std::string::npos) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    const auto work = read_file(dir / kWorkFileName);
    const auto script = read_file(dir / kModelScriptName);
    // read_file gives an optional, so a file that vanished compares unequal to the old text just
    // as changed bytes do.
    if (fault.work == After::old) {
      EXPECT_EQ(work, kOldWork);
    } else {
      // value_or("(none)") prints a readable marker when the file is missing instead of its
      // contents.
      EXPECT_TRUE(work && work->ends_with(" \n")) << work.value_or("(none)");
    }
    if (fault.script == After::old) {
      EXPECT_EQ(script, kOldScript);
    } else {
      EXPECT_TRUE(script && script->ends_with(" PROC TEST; PROC STOP;\n"));
    }
  }
}

// The header echo shows 70 columns; of a capture line only 120 count.
TEST(FaultTable, EchoLinesAreCut) {
  // The record is 200 '1' characters and a frequency. The search requires a line feed right after
  // the 70th '1', so an echo longer or shorter than 70 columns would not match.
  ScratchDir dir;
  const auto result = testing::convert(header() + std::string(200, '1') + "  5\n", dir.path());
  EXPECT_EQ(result.status, kExitConverted);
  EXPECT_NE(result.out.find("INPUT:" + std::string(70, '1') + "\n"), std::string::npos);
}

// /dev/full is the Linux device whose writes fail with "No space left on device"; rows and tests
// that depend on it or on other /dev devices are skipped where it is absent.
bool has_dev_full() { return fs::exists("/dev/full"); }

/// Standard input that lets something happen between its first part and the
/// rest, as the reading of a long input gives another program time to act.
class InputWithPause : public std::streambuf {
 public:
  // Both parts are kept as members, because the get area set in underflow points into their
  // storage for as long as the reader uses it.
  InputWithPause(std::string first, std::string rest, std::function<void()> meanwhile)
      : parts_{std::move(first), std::move(rest)}, meanwhile_(std::move(meanwhile)) {}

 protected:
  // The stream calls this when its get area is used up. next_ counts the parts handed out; after
  // both, end of input is reported. The callback runs only on the switch to the second part, so it
  // runs once, after the reader has consumed every byte of the first part. The returned character
  // is not consumed, as underflow requires.
  int_type underflow() override {
    if (next_ == parts_.size()) return traits_type::eof();
    if (next_ == 1) meanwhile_();
    std::string& part = parts_[next_++];
    setg(part.data(), part.data(), part.data() + part.size());
    return traits_type::to_int_type(part[0]);
  }

 private:
  std::vector<std::string> parts_;
  std::size_t next_ = 0;
  std::function<void()> meanwhile_;
};

// The work file the run opened at its start is the one that receives the
// cohort tables; if its name is gone when the run reads it back, the run
// fails, and the model script is left as it was.
TEST(FaultTable, WorkFileTakenAwayWhileTheInputIsRead) {
  // moved_to names where the work file goes; nullptr removes it instead. The two replaced rows
  // also move it first and then put something new under its name.
  const struct {
    const char* name;
    const char* moved_to;  // nullptr: removed
    const char* diagnostic;
  } rows[] = {
      {"renamed", "obrantis.tmp.moved", "cannot re-open obrantis.tmp: No such file or directory"},
      {"removed", nullptr, "cannot re-open obrantis.tmp: No such file or directory"},
      // Another run in the same folder, or a clean-up, puts another file there.
      {"replaced", "obrantis.tmp.moved",
       "obrantis.tmp was replaced while the input was read (by another run in this folder?): the file there now "
       "does not hold this run's cohort tables, so obrantis.out was left as it was"},
      {"replaced by a folder", "obrantis.tmp.moved",
       "obrantis.tmp was replaced while the input was read (by another run in this folder?): the file there now "
       "does not hold this run's cohort tables, so obrantis.out was left as it was"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    write_file(dir / kWorkFileName, kOldWork);
    write_file(dir / kModelScriptName, kOldScript);
    std::error_code taken;
    // The first part is the header and the rest is three records, so the file-system change
    // happens between reading the header and reading the records.
    InputWithPause input(header(), records(3), [&] {
      if (row.moved_to) {
        // The error_code overloads do not throw: on a system that refuses to rename or remove an
        // open file, taken is set and the row is skipped below instead of failing.
        fs::rename(dir / kWorkFileName, dir / row.moved_to, taken);
      } else {
        fs::remove(dir / kWorkFileName, taken);
      }
      // The replacement is made only if the move succeeded, and only in the two replaced rows: a
      // file holding the old work text, or an empty folder.
      if (!taken && std::string_view(row.name) == "replaced") write_file(dir / kWorkFileName, kOldWork);
      if (!taken && std::string_view(row.name) == "replaced by a folder") fs::create_directory(dir / kWorkFileName);
    });
    std::istream in(&input);
    std::ostringstream out;
    std::ostringstream err;
    // run is called with streams directly, rather than through testing::convert, so the pausing
    // input can be given as standard input.
    const int status = run(in, out, err, dir.path());
    // A skip is reported on standard output and the row is left out, not failed.
    if (taken) {
      std::cout << "skipped: this system cannot " << row.name << " an open file\n";
      continue;
    }
    EXPECT_EQ(status, kExitFailure);
    EXPECT_EQ(err.str(), "obrantis: " + std::string(row.diagnostic) + "\n");
    // Afterwards the work file's name holds the old text only in the "replaced" row; every other
    // row expects read_file to give nothing there.
    EXPECT_EQ(read_file(dir / kWorkFileName),
              std::string_view(row.name) == "replaced" ? std::optional<std::string>(kOldWork) : std::nullopt);
    // The moved file begins with the first cohort line, showing that the tables went to the file
    // opened before the move and not to whatever took its name.
    if (row.moved_to) {
      EXPECT_TRUE(read_file(dir / row.moved_to)->starts_with("COHORT=     0  /* m(  1)  */;\n"));
    }
    EXPECT_EQ(read_file(dir / kModelScriptName), kOldScript);
  }
}

/// The system's reason for refusing to open a folder as a file for writing:
/// "Is a directory" on POSIX systems, "Permission denied" on Windows.
std::string folder_refusal(const ScratchDir& dir) {
  // errno is cleared first so the text returned belongs only to this failed open of the folder;
  // the folder rows compare their diagnostic's end against it.
  errno = 0;
  std::ofstream file(dir.path(), std::ios::out | std::ios::binary);
  return std::strerror(errno);
}

TEST(FaultTable, FileSystemFaults) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> prepare;
    const char* diagnostic_start;
    // True where the fault is met only after the input was read, at the model script, so the
    // console has already reached its records-read line.
    bool records_line;  // the console got as far as the records-read line
  };
  const Case cases[] = {
      {"work file is a folder",
       [](const ScratchDir& dir) { fs::create_directory(dir / kWorkFileName); },
       "obrantis: cannot create or open obrantis.tmp: ", false},
      {"model script is a folder",
       [](const ScratchDir& dir) {
         // This row seeds only the work file; the failure comes at creating the model script,
         // after the records-read line.
         write_file(dir / kWorkFileName, kOldWork);
         fs::create_directory(dir / kModelScriptName);
       },
       "obrantis: cannot create or open obrantis.out: ", true},
      // The tables must be read back whole: a device would swallow them or never end.
      {"work file is a device (/dev/full)",
       [](const ScratchDir& dir) {
         // The link puts a device under the work file's name; the expected diagnostic shows the
         // run checks the file's kind before writing tables to it.
         fs::create_symlink("/dev/full", dir / kWorkFileName);
         write_file(dir / kModelScriptName, kOldScript);
       },
       "obrantis: obrantis.tmp is a device, not a regular file: the cohort tables need a file of their own "
       "(remove it, or convert in another folder)", false},
      {"work file is a device (/dev/zero)",
       [](const ScratchDir& dir) {
         fs::create_symlink("/dev/zero", dir / kWorkFileName);
         write_file(dir / kModelScriptName, kOldScript);
       },
       "obrantis: obrantis.tmp is a device, not a regular file: the cohort tables need a file of their own "
       "(remove it, or convert in another folder)", false},
#ifndef _WIN32
      {"work file is a pipe nobody reads",
       [](const ScratchDir& dir) {
         // An ASSERT inside this lambda returns only from the lambda, so a failed mkfifo is
         // reported and the run still goes ahead. 0600 gives the owner read and write.
         ASSERT_EQ(::mkfifo((dir / kWorkFileName).c_str(), 0600), 0);
         write_file(dir / kModelScriptName, kOldScript);
       },
       "obrantis: obrantis.tmp is a pipe, not a regular file: the cohort tables need a file of their own "
       "(remove it, or convert in another folder)", false},
#endif
      {"model script on a full disk",
       [](const ScratchDir& dir) { fs::create_symlink("/dev/full", dir / kModelScriptName); },
       "obrantis: cannot write obrantis.out: No space left on device", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The presence of /dev/full is taken as the test for every /dev row, including the /dev/zero
    // one.
    if (std::string(c.name).find("/dev/") != std::string::npos && !has_dev_full()) continue;
    if (std::string(c.name).find("full disk") != std::string::npos && !has_dev_full()) continue;
    ScratchDir dir;
    c.prepare(dir);
    const auto result = testing::convert(header() + records(3), dir.path());
    EXPECT_EQ(result.status, kExitFailure);
    // The folder rows end in the system's own reason, which differs between systems.
    const bool folder = std::string(c.name).ends_with("is a folder");
    // The ternary yields std::string, so the folder rows append the system's reason and the others
    // must match the start text alone, followed by one line feed.
    EXPECT_EQ(result.err, c.diagnostic_start + (folder ? folder_refusal(dir) : "") + "\n");
    EXPECT_EQ(result.out.ends_with("records read\n"), c.records_line);
    // What could not be written is left as it was found.
    if (fs::is_directory(dir / kWorkFileName)) {
      EXPECT_TRUE(fs::is_empty(dir / kWorkFileName));
    }
    if (fs::is_directory(dir / kModelScriptName)) {
      EXPECT_TRUE(fs::is_empty(dir / kModelScriptName));
    } else if (!fs::is_symlink(dir / kModelScriptName)) {
      EXPECT_EQ(read_file(dir / kModelScriptName).value_or(kOldScript), kOldScript);
    }
  }
}

// Standard output is opened on /dev/full, so writing the console fails. The run must report that
// as a failure and leave both seeded files as they were.
TEST(FaultTable, StandardOutputOnAFullDisk) {
  if (!has_dev_full()) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  write_file(dir / kWorkFileName, kOldWork);
  write_file(dir / kModelScriptName, kOldScript);
  std::ofstream out("/dev/full");
  std::istringstream in(header() + records(3));
  std::ostringstream err;
  EXPECT_EQ(run(in, out, err, dir.path()), kExitFailure);
  EXPECT_EQ(err.str(), "obrantis: cannot write standard output: No space left on device\n");
  EXPECT_EQ(read_file(dir / kWorkFileName), kOldWork);
  EXPECT_EQ(read_file(dir / kModelScriptName), kOldScript);
}

}  // namespace
}  // namespace obrantis
