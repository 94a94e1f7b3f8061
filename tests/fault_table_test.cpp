// Whole runs on bad input and file-system faults. Every run starts with a work
// file and a model script from an earlier run in its folder; each row says the
// exit status, the last console line, whether a diagnostic appears, and what
// became of both files. Nothing may be lost: a run that stops before the
// cohort tables leaves both old files byte-identical.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/scratch.h"

namespace obrantis {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

constexpr const char* kOldWork = "old work file\n";
constexpr const char* kOldScript = "old model script\n";

enum class After { old, replaced };

std::string header(const std::string& layout = "(3I1,I3)", int periods = 3) {
  return "TITLE fault\nFORMAT " + layout + "\nPERIODS=" + std::to_string(periods) + "\n";
}

std::string records(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "110  1\n";
  return text;
}

/// The last console line without its trailing blanks and line feed.
std::string last_line(const std::string& text) {
  if (text.empty()) return "";
  const auto start = text.find_last_of('\n', text.size() - 2);
  std::string line = text.substr(start == std::string::npos ? 0 : start + 1);
  return line.substr(0, line.find_last_not_of(" \n") + 1);
}

struct Fault {
  const char* name;
  std::string input;
  int status;
  const char* last_console_line;  // "" when nothing is written
  bool diagnostic;
  After work;
  After script;
};

TEST(FaultTable, BadInput) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  const std::string wide(100000, '7');

  const Fault faults[] = {
      {"unreadable PRED value", "PRED=ten\n", 2, "INPUT:PRED=TEN", true, After::old, After::old},
      {"unreadable PERIODS value", "PERIODS=x\n", 2, "INPUT:PERIODS=X", true, After::old, After::old},
      {"PERIODS without =", "TITLE four periods\n", 2, "INPUT:TITLE FOUR PERIODS", true, After::old, After::old},
      {"unreadable interval", header() + "INTERVALS=1,a\n", 2, "INPUT:INTERVALS=1,A", true, After::old, After::old},
      {"NYRS above 60", "PERIODS=61\n", 2, "INPUT:PERIODS=61", true, After::old, After::old},
      {"malformed layout", header("(3I1,I3") + records(1), 1, " format error", false, After::old, After::old},
      {"unsupported layout", header("(3F1.0,I3)") + records(1), 1, " format error", false, After::old, After::old},
      {"letters in a field", header() + "1a0  5\n", 1, " format error", false, After::old, After::old},
      {"no PERIODS directive", "FORMAT (3I1,I3)\n110  5\n", 2, "INPUT:110  5", true, After::old, After::old},
      {"empty input", "", 2, "", true, After::old, After::old},
      {"input ends in the header", header(), 0, "           0  records read", false, After::replaced,
       After::replaced},
      {"binary garbage", garbage, 2, "INPUT:\x07\x8a", true, After::old, After::old},
      {"a line of 100000 characters", header() + wide + "\n" + records(1), 0, "           2  records read",
       false, After::replaced, After::replaced},
      {"more than 32000 records", header() + records(32005), 0, "       32001  records read", true,
       After::replaced, After::replaced},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    ScratchDir dir;
    write_file(dir / kWorkFileName, kOldWork);
    write_file(dir / kModelScriptName, kOldScript);
    const auto result = testing::convert(fault.input, dir.path());
    EXPECT_EQ(result.status, fault.status);
    EXPECT_EQ(last_line(result.out), fault.last_console_line) << result.out.substr(0, 300);
    EXPECT_EQ(result.err.starts_with("obrantis: "), fault.diagnostic) << result.err;
    const auto work = read_file(dir / kWorkFileName);
    const auto script = read_file(dir / kModelScriptName);
    if (fault.work == After::old) {
      EXPECT_EQ(work, kOldWork);
    } else {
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
  ScratchDir dir;
  const auto result = testing::convert(header() + std::string(200, '1') + "  5\n", dir.path());
  EXPECT_EQ(result.status, kExitConverted);
  EXPECT_NE(result.out.find("INPUT:" + std::string(70, '1') + "\n"), std::string::npos);
}

bool has_dev_full() { return fs::exists("/dev/full"); }

/// The system's reason for refusing to open a folder as a file for writing:
/// "Is a directory" on POSIX systems, "Permission denied" on Windows.
std::string folder_refusal(const ScratchDir& dir) {
  errno = 0;
  std::ofstream file(dir.path(), std::ios::out | std::ios::binary);
  return std::strerror(errno);
}

TEST(FaultTable, FileSystemFaults) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> prepare;
    const char* diagnostic_start;
    bool records_line;  // the console got as far as the records-read line
  };
  const Case cases[] = {
      {"work file is a folder",
       [](const ScratchDir& dir) { fs::create_directory(dir / kWorkFileName); },
       "obrantis: cannot create or open obrantis.tmp: ", false},
      {"model script is a folder",
       [](const ScratchDir& dir) {
         write_file(dir / kWorkFileName, kOldWork);
         fs::create_directory(dir / kModelScriptName);
       },
       "obrantis: cannot create or open obrantis.out: ", true},
      {"work file on a full disk",
       [](const ScratchDir& dir) {
         fs::create_symlink("/dev/full", dir / kWorkFileName);
         write_file(dir / kModelScriptName, kOldScript);
       },
       "obrantis: cannot write obrantis.tmp: No space left on device", true},
      {"model script on a full disk",
       [](const ScratchDir& dir) { fs::create_symlink("/dev/full", dir / kModelScriptName); },
       "obrantis: cannot write obrantis.out: No space left on device", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name).find("full disk") != std::string::npos && !has_dev_full()) continue;
    ScratchDir dir;
    c.prepare(dir);
    const auto result = testing::convert(header() + records(3), dir.path());
    EXPECT_EQ(result.status, kExitFailure);
    // The folder rows end in the system's own reason, which differs between systems.
    const bool folder = std::string(c.name).ends_with("is a folder");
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
