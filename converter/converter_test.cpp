// The conversion in memory: what it returns, failures included, and that
// conversions on several threads at once do not meet.

#include "converter/converter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace obrantis {
namespace {

// Reads the file in binary, so line endings are compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string example(const char* name) {
  std::ifstream in(std::string(OBRANTIS_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Converter, DipperGivesTheShippedScriptAndItsTallies) {
  // The model script must match the shipped dipper.out byte for byte.
  const ConversionResult result = convert(example("dipper.txt"));
  EXPECT_EQ(result.status, kExitConverted);
  EXPECT_EQ(result.model_script, example("dipper.out"));
  EXPECT_TRUE(result.diagnostics.empty());
  // The count is right-aligned in a field ahead of the text, as the list-directed write lays it
  // out.
  EXPECT_TRUE(result.console.ends_with("          32  records read\n"));
  const Tallies& t = result.tallies;
  EXPECT_EQ(t.periods, 7);
  EXPECT_EQ(t.records_read, 32);
  EXPECT_EQ(t.title, "EUROPEAN DIPPER 1981-1987, BOTH SEXES POOLED, 294 BIRDS");
  // The cohorts of the script: COHORT=11 /* m(  2) */; 4:;1:;... and COHORT=22 /* u(  1) */; 11:;2:;...
  EXPECT_EQ(t.released(1, 2), 11);
  EXPECT_EQ(t.next_caught(1, 2, 3), 4);
  EXPECT_EQ(t.next_caught(1, 2, 4), 1);
  EXPECT_EQ(t.released(0, 1), 22);
  EXPECT_EQ(t.next_caught(0, 1, 2), 11);
  EXPECT_EQ(t.next_caught(0, 1, 3), 2);
  EXPECT_EQ(t.lost(0, 1), 0);
}

// Each case gives an input, the status it must end with, whether a model script exists, how many
// warnings it has, and a piece of the failure text.
TEST(Converter, FailuresAndWarningsAreSortedOut) {
  struct Case {
    const char* input;
    int status;
    bool script;
    std::size_t warnings;
    const char* failure_part;
  };
  const Case cases[] = {
      {"", kExitFailure, false, 0, "PERIODS"},
      {"FORMAT (3I1,I3)\nPERIODS=x\n", kExitFailure, false, 0, "input line 2"},
      {"FORMAT (3I1,I3)\nPERIODS=3\n110  5\n1A1  1\n", kExitFormatError, false, 0, "input line 4"},
      {"FORMAT (3I1,1X,I1)\nPERIODS=3\n110 0\n", kExitConverted, true, 1, ""},
  };
  for (const Case& c : cases) {
    const ConversionResult result = convert(c.input);
    SCOPED_TRACE(c.input);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.model_script.has_value(), c.script);
    EXPECT_EQ(result.warnings.size(), c.warnings);
    // find("") returns 0, so for the converted case this check always passes; the next line then
    // requires the failure to be empty.
    EXPECT_NE(result.failure.find(c.failure_part), std::string::npos) << result.failure;
    EXPECT_EQ(result.failure.empty(), c.status == kExitConverted);
    // Nothing is lost in the sorting: the diagnostics hold every line.
    for (const auto& w : result.warnings) EXPECT_NE(result.diagnostics.find(w), std::string::npos);
  }
}

// The expected results are computed once, before any thread starts.
TEST(Converter, ConversionsOnSeveralThreadsAtOnceKeepApart) {
  const std::vector<std::string> inputs = {example("dipper.txt"), example("newts.txt"), example("dipper_inp.txt")};
  std::vector<ConversionResult> expected;
  for (const auto& input : inputs) expected.push_back(convert(input));

  constexpr int kThreads = 6;
  constexpr int kRounds = 20;
  // got is sized before the threads start and each thread writes only got[t], so no two threads
  // touch the same vector.
  std::vector<std::vector<ConversionResult>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The offset t staggers the inputs. For example, in round 0 threads 0 and 3 both convert
      // inputs[0] at once.
      for (int k = 0; k < kRounds; ++k) got[t].push_back(convert(inputs[(t + k) % inputs.size()]));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kRounds; ++k) {
      const auto& want = expected[(t + k) % inputs.size()];
      EXPECT_EQ(got[t][k].model_script, want.model_script);
      EXPECT_EQ(got[t][k].work_file, want.work_file);
      EXPECT_EQ(got[t][k].console, want.console);
    }
  }
}

}  // namespace
}  // namespace obrantis
