// Reading the --codes map, and the reading of every code it gives.

#include "import/code_map.h"

#include <gtest/gtest.h>

#include "core/failure.h"

namespace obrantis::import {
namespace {

TEST(CodeMap, WithoutAMapOnlyZeroAndOneAreRead) {
  const CodeMap map;
  EXPECT_FALSE(map.given());
  EXPECT_EQ(map.of('0'), Code::not_caught);
  EXPECT_EQ(map.of('1'), Code::caught);
  EXPECT_EQ(map.of('2'), Code::unknown);
  EXPECT_EQ(map.of("10"), Code::unknown);
}

TEST(CodeMap, EntriesRangesAndWords) {
  const CodeMap map = CodeMap::parse("0=0, 1=1,2=lost,3-9=1,.=0,A-C=1,10-12=lost,-1=0,dead=lost,1=0");
  struct Case {
    std::string_view code;
    Code read;
  };
  for (const auto& [code, read] : std::initializer_list<Case>{{"0", Code::not_caught},
                                                              {"1", Code::not_caught},  // a later entry wins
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
    EXPECT_EQ(map.of(code), read) << code;
  }
}

TEST(CodeMap, MapsThatCannotBeReadNameTheEntry) {
  for (const auto* text : {"", "0=0,", "2", "2=caught", "=1", "9-3=1", "a-zz=1", "1=2"}) {
    EXPECT_THROW(CodeMap::parse(text), RuntimeFailure) << text;
  }
  try {
    CodeMap::parse("0=0,2=dead");
  } catch (const RuntimeFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("\"2=dead\""), std::string::npos) << failure.what();
  }
}

TEST(CodeCounter, AnUnknownCodeFailsAtOnceWithAMapAndIsListedWithout) {
  CodeCounter counter;
  const CodeMap given = CodeMap::parse("2=lost");
  EXPECT_THROW(counter.unknown("x", 4, 7, given), RuntimeFailure);
  const CodeMap none;
  for (const char c : std::string("0011203")) counter.count(static_cast<unsigned char>(c));
  counter.unknown("2", 1, 5, none);
  counter.unknown("3", 1, 7, none);
  counter.unknown("2", 2, 5, none);
  ASSERT_TRUE(counter.any_unknown());
  try {
    counter.fail_unknown(none);
    FAIL();
  } catch (const RuntimeFailure& failure) {
    const std::string message = failure.what();
    EXPECT_NE(message.find("\"2\" (first at line 1, column 5) \"3\" (first at line 1, column 7)"), std::string::npos)
        << message;
    EXPECT_NE(message.find("0 (3), 1 (2), 2 (1), 3 (1)"), std::string::npos) << message;
    EXPECT_NE(message.find("--codes 0=0,1=1,2=1,3=1"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace obrantis::import
