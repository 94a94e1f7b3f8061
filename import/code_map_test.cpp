// Reading the map of codes, the reading of every code it gives, and the
// tally of the codes found: what it asks about, and its bounds.

#include "import/code_map.h"

#include <gtest/gtest.h>

#include "core/failure.h"
#include "import/choice.h"

namespace obrantis::import {
namespace {

// A map left unparsed is not given and reads only the single characters '0' and '1'; "2" and the
// two-character "10" stay unknown.
TEST(CodeMap, WithoutAMapOnlyZeroAndOneAreRead) {
  const CodeMap map;
  EXPECT_FALSE(map.given());
  EXPECT_EQ(map.of('0'), Code::not_caught);
  EXPECT_EQ(map.of('1'), Code::caught);
  EXPECT_EQ(map.of('2'), Code::unknown);
  EXPECT_EQ(map.of("10"), Code::unknown);
}

TEST(CodeMap, EntriesRangesAndWords) {
  // Single codes, ranges of numbers and of letters, punctuation, a negative number and a word
  // share one map. "B=1" and "4-5=1" repeat meanings already given by ranges, so they are
  // accepted. "10-12=lost" reads "11" but not "13", and "A-C=1" does not reach "D".
  const CodeMap map = CodeMap::parse("0=0, 1=0,2=lost,3-9=1,.=0,A-C=1,10-12=lost,-1=0,dead=lost,B=1,4-5=1");
  struct Case {
    std::string_view code;
    Code read;
  };
  for (const auto& [code, read] : std::initializer_list<Case>{{"0", Code::not_caught},
                                                              {"1", Code::not_caught},  // the map changes 1 too
                                                              {"2", Code::lost},
                                                              {"3", Code::caught},
                                                              {"9", Code::caught},
                                                              {".", Code::not_caught},
                                                              {"B", Code::caught},
                                                              {"D", Code::unknown},
                                                              {"11", Code::lost},
                                                              {"13", Code::unknown},
                                                              {"-1", Code::not_caught},
                                                              {"dead", Code::lost}}) {
    // Streaming `code` puts the failing code into the test's message.
    EXPECT_EQ(map.of(code), read) << code;
  }
}

TEST(CodeMap, MapsThatCannotBeReadNameTheEntry) {
  // Each of these must throw: an empty map, a trailing comma, an entry without "=", meanings
  // "caught" and "2", an empty code, a range running downward, and a range whose ends differ in
  // length.
  for (const auto* text : {"", "0=0,", "2", "2=caught", "=1", "9-3=1", "a-zz=1", "1=2"}) {
    EXPECT_THROW(CodeMap::parse(text), RuntimeFailure) << text;
  }
  try {
    CodeMap::parse("0=0,2=dead", "codes");
    FAIL();
  } catch (const RuntimeFailure& failure) {
    const std::string message = failure.what();
    // rfind with position 0 checks a prefix: the message starts with the name passed as the second
    // argument, then the entry that failed.
    EXPECT_EQ(message.rfind("codes: the entry \"2=dead\"", 0), 0u) << message;
    EXPECT_EQ(message.find("2=1"), std::string::npos) << message;  // no example gives 2 a meaning
  }
}

// Two entries giving a code different meanings are refused, and the message names both entries and
// the first code they share. "1-20=1,15-30=lost" share 15 to 20, so 15 is named. In "/-:=0" the
// characters '/' and ':' enclose the digits in ASCII, so the range reaches '5'.
TEST(CodeMap, OneCodeGivenTwoMeaningsIsRefusedNamingBothEntries) {
  struct Case {
    const char* map;
    const char* says;
  };
  for (const auto& [map, says] : std::initializer_list<Case>{
           {"0=0,5=lost,1-20=1", "\"5=lost\" and \"1-20=1\" give the code 5 two meanings"},
           {"0=0,10=lost,1-20=1", "\"10=lost\" and \"1-20=1\" give the code 10 two meanings"},
           {"1-20=1,15-30=lost", "\"1-20=1\" and \"15-30=lost\" give the code 15"},
           {"2=1,2=lost", "\"2=1\" and \"2=lost\" give the code 2"},
           {"A-F=1,C=0", "\"A-F=1\" and \"C=0\" give the code C"},
           {"A-F=1,D-Z=lost", "give the code D"},
           {"3-12=1,0-9=0", "give the code 3"},  // the digits of a range of numbers are codes of one character too
           {"/-:=0,5-7=1", "give the code 5"},
           {"NA=0,NA=1", "give the code NA"},
       }) {
    try {
      CodeMap::parse(map);
      // ADD_FAILURE rather than FAIL, so the loop goes on to the remaining maps.
      ADD_FAILURE() << map << " was accepted";
    } catch (const RuntimeFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(says), std::string::npos) << failure.what();
    }
  }
  // The same meaning twice gives no code two meanings.
  for (const auto* map : {"2=1,2=1", "1-20=1,5=1", "1-9=1,5-30=1,A-C=lost,D-F=lost", "0=0,1=0"}) {
    EXPECT_NO_THROW(CodeMap::parse(map)) << map;
  }
}

// Runs fail_unknown, which must throw ChoiceNeeded, and returns its choice with the message copied
// out. When nothing is thrown, the empty choice returned makes the caller's checks fail.
ImportChoice asked(const CodeCounter& counter, const CodeMap& map, std::string& message) {
  try {
    counter.fail_unknown(map);
  } catch (const ChoiceNeeded& needed) {
    message = needed.what();
    return needed.choice();
  }
  ADD_FAILURE() << "nothing asked";
  return {};
}

TEST(CodeCounter, EveryCodeWithoutAMeaningIsAskedAboutWithItsTimesAndFirstPlace) {
  const CodeMap map;
  CodeCounter counter;
  // Mirrors a reader: every code is tallied, but only an unknown one has its place recorded.
  const auto read = [&](std::string_view code, long line, std::size_t column) {
    const Code code_read = map.of(code);
    counter.count(code, code_read);
    if (code_read == Code::unknown) counter.unknown(code, line, column);
  };
  for (const char* code : {"0", "1", "1", "2", "NA", "3", "2", "-", "", "12"}) read(code, 3, 5);
  counter.unknown("2", 9, 9);  // only the first place is kept
  ASSERT_TRUE(counter.any_unknown());
  std::string message;
  const ImportChoice choice = asked(counter, map, message);
  EXPECT_EQ(choice.kind, ChoiceKind::code_meanings);
  struct Expected {
    const char* value;
    std::int64_t times;
    bool missing;
  };
  const std::vector<Expected> expected = {{"-", 1, true}, {"2", 2, false}, {"3", 1, false},
                                          {"", 1, true},  {"12", 1, false}, {"NA", 1, true}};
  ASSERT_EQ(choice.candidates.size(), expected.size()) << message;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(choice.candidates[k].value, expected[k].value);
    EXPECT_EQ(choice.candidates[k].animals, expected[k].times) << expected[k].value;
    EXPECT_EQ(choice.candidates[k].missing_mark, expected[k].missing) << expected[k].value;
    EXPECT_EQ(choice.candidates[k].place, "line 3, column 5");
  }
  // Ordinary unknown codes come first, each with its number of times ("1 time", "2 times") and
  // first place; the missing marks follow, after "; missing or not sampled:".
  EXPECT_NE(message.find("\"2\" (2 times, first at line 3, column 5), \"3\" (1 time"), std::string::npos) << message;
  EXPECT_NE(message.find("; missing or not sampled: \"-\" (1 time, first at line 3, column 5), an empty cell (1 time"),
            std::string::npos) << message;
  // The message names no option and suggests no meaning.
  EXPECT_EQ(message.find("--"), std::string::npos) << message;
  EXPECT_EQ(message.find("=1"), std::string::npos) << message;
  // The report covers every code tallied, known ones included, with its reading and count; the
  // empty code is written "an empty cell".
  EXPECT_EQ(counter.report(map), "- not read (1), 0 not caught (1), 1 caught (2), 2 not read (2), 3 not read (1), "
                                 "an empty cell not read (1), 12 not read (1), NA not read (1)");
}

TEST(CodeCounter, TheTallyAndItsMessagesAreBoundedForAnyNumberOfDistinctCodes) {
  // Two million distinct codes of seven digits, which one range of the map reads.
  const CodeMap range = CodeMap::parse("1000000-9999999=1");
  CodeCounter counter;
  // 2,000,000 distinct codes: only 100 are kept, so the other 1,999,900 are summed in one line,
  // and the report stays under 4000 characters.
  for (long n = 1000000; n < 3000000; ++n) {
    const std::string code = std::to_string(n);
    counter.count(code, range.of(code));
  }
  EXPECT_FALSE(counter.any_unknown());
  const std::string report = counter.report(range);
  EXPECT_LT(report.size(), 4000u);
  EXPECT_NE(report.find("other codes (past the 100 distinct codes kept, or longer than 64 characters) caught 1,999,900 times"), std::string::npos) << report;

  // A thousand and one long codes, none with a meaning: each shown cut, with its length.
  const CodeMap none;
  CodeCounter unknown;
  for (int n = 0; n <= 1000; ++n) {
    std::string code = std::to_string(n);
    // Each code is padded with 'x' to 100,000 characters, past the 64 that can be kept. All 1,001
    // fall into one group, shown by the first code cut to 20 characters with its length.
    code.resize(100000, 'x');
    unknown.count(code, Code::unknown);
    unknown.unknown(code, n + 1, 3);
  }
  std::string message;
  const ImportChoice choice = asked(unknown, none, message);
  EXPECT_TRUE(choice.candidates.empty());  // none is short enough to be kept
  EXPECT_LT(message.size(), 1000u) << message;
  EXPECT_NE(message.find("characters) found 1,001 times, the first \"0xxxxxxxxxxxxxxxxxxx... (100,000 characters)\" at "
                         "line 1, column 3"),
            std::string::npos)
      << message;
  // Short ones are kept up to the bound, each a candidate; the message lists some of them.
  CodeCounter many;
  // The 490 codes "10" to "499": 100 are kept as candidates and the other 390 are summed. The
  // message lists only some kept codes, counting the rest as "and 70 more".
  for (int n = 10; n < 500; ++n) {
    const std::string code = std::to_string(n);
    many.count(code, Code::unknown);
    many.unknown(code, 1, static_cast<std::size_t>(n));
  }
  const ImportChoice kept = asked(many, none, message);
  EXPECT_EQ(kept.candidates.size(), CodeCounter::kKeptCodes);
  EXPECT_LT(message.size(), 3000u) << message;
  EXPECT_NE(message.find(" and 70 more; other codes (past the 100 distinct codes kept, or longer than 64 characters) found 390 times"), std::string::npos)
      << message;
}

TEST(CodeCounter, ALongCodeIsShownCutWithItsLength) {
  // Up to 20 characters are shown whole. At 21 the code is cut to 20 and its length added, and a
  // blank is written as the escape \x20.
  EXPECT_EQ(shown_code("12345678901234567890"), "12345678901234567890");
  EXPECT_EQ(shown_code("123456789012345678901"), "12345678901234567890... (21 characters)");
  EXPECT_EQ(shown_code("a b"), "a\\x20b");
}

}  // namespace
}  // namespace obrantis::import
