/*
 * Checks the line compactor through the buffer it reads. Each case fills a buffer from column 1,
 * with blanks after it, passes it to dblank and compares everything that reached the stream, line
 * feed included. The later tests set single columns near the end of the buffer: only the first
 * 1020 columns are scanned, yet an opening mark may still reach past them.
 */
#include "script/dblank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

#include "script/script_test_support.h"

namespace obrantis {
namespace {

using testing::buffer_of;

// Every call gets a fresh stream, so the result is exactly what one dblank call wrote: nothing, or
// one line ending in a line feed.
std::string compacted(std::string_view line) {
  std::ostringstream script;
  dblank(buffer_of(line), script);
  return script.str();
}

struct Case {
  const char* name;
  std::string_view line;
  std::string_view written;  // without the line feed; empty: nothing written
};

TEST(Dblank, CompactsEachLineAsExpected) {
  const Case cases[] = {
      {"cohort heading", "COHORT=    12  /* m(  1)  */;", "COHORT=12 /* m(  1)  */;"},
      {"label statement", "S(  1)=PHI(  1) ;", "S(1)=PHI(1);"},
      {"PROC line unchanged", "PROC MODEL NPAR=012 NYRS=05 ADDCELL;",
       "PROC MODEL NPAR=012 NYRS=05 ADDCELL;"},
      {"PROC line keeps inner, loses trailing blanks", "PROC  x /* y */  z   ",
       "PROC  x /* y */  z"},
      {"PROC needs capitals", "Proc a  b;", "Procab;"},
      {"PROC needs column 1", " PROC a b;", "PROCab;"},
      {"two blanks before /* leave one", "x  /* a */", "x /* a */"},
      {"no blank before /* opens nothing", "x/* a */", "x/*a*/"},
      {"comment in column 1 keeps its blank", " /* a  b */", " /* a  b */"},
      {"blank after */ dropped, blank before kept", "a /* b */ c ;", "a /* b */c;"},
      {"unclosed comment loses trailing blanks only", "a /*  b   ", "a /*  b"},
      {"closing star inside the opening mark", " /*/ a", " /*/a"},
      {"second opening mark changes nothing", "a /* b /* c */ d", "a /* b /* c */d"},
      {"only blanks", "", ""},
  };
  for (const Case& c : cases) {
    // A written line always ends in a line feed, so an empty `written` stands for no output at
    // all.
    const std::string expected = c.written.empty() ? "" : std::string(c.written) + "\n";
    EXPECT_EQ(compacted(c.line), expected) << c.name;
  }
}

TEST(Dblank, CommentDoesNotCarryIntoNextCall) {
  std::ostringstream script;
  dblank(buffer_of("a /* b"), script);
  dblank(buffer_of("c d ;"), script);
  EXPECT_EQ(script.str(), "a /* b\ncd;\n");
}

TEST(Dblank, ColumnsAfter1020NeverReachTheScript) {
  Buffer tail_only = blanks<kBufferWidth>();
  std::fill(tail_only.begin() + 1020, tail_only.end(), 'x');
  std::ostringstream nothing;
  dblank(tail_only, nothing);
  EXPECT_EQ(nothing.str(), "");

  Buffer full;
  full.fill('x');
  std::ostringstream longest;
  dblank(full, longest);
  EXPECT_EQ(longest.str(), std::string(1020, 'x') + "\n");
}

TEST(Dblank, OpeningMarkMayReachPastColumn1020) {
  // A blank in column 1019 followed by "/*" in columns 1020-1021 opens a
  // comment, so that blank survives; without the star it is dropped.
  Buffer opened = blanks<kBufferWidth>();
  opened[0] = 'a';
  // Index 1019 is column 1020, the last one scanned. The star at index 1020 is read only as the
  // second column after the blank at index 1018.
  opened[1019] = '/';
  opened[1020] = '*';
  std::ostringstream script;
  dblank(opened, script);
  EXPECT_EQ(script.str(), "a /\n");

  opened[1020] = ' ';
  script.str("");
  dblank(opened, script);
  EXPECT_EQ(script.str(), "a/\n");
}

TEST(Dblank, LastNonBlankMayStandInAnyColumn) {
  // Inner blanks survive on a PROC line and in a comment, up to the last
  // non-blank character, wherever it stands.
  for (int column = 8; column < kBufferWidth; ++column) {
    for (const std::string_view start : {std::string_view("PROC"), std::string_view("a /*")}) {
      Buffer line = blanks<kBufferWidth>();
      std::copy(start.begin(), start.end(), line.begin());
      line[column] = 'x';
      std::ostringstream script;
      dblank(line, script);
      const std::string kept = column < 1020 ? std::string(start) + std::string(column - 4, ' ') + "x\n"
                                             : std::string(start) + "\n";
      EXPECT_EQ(script.str(), kept) << start << " with x in column " << column + 1;
    }
  }
}

TEST(Dblank, OpenCommentKeepsBlanksUpToColumn1020) {
  Buffer line = blanks<kBufferWidth>();
  line[0] = 'a';
  line[2] = '/';
  line[3] = '*';
  line[1019] = 'z';
  line[1021] = 'q';
  std::ostringstream script;
  dblank(line, script);
  // Indices 4 to 1018 give the 1015 blanks kept in the open comment; the q at index 1021 is never
  // scanned.
  EXPECT_EQ(script.str(), "a /*" + std::string(1015, ' ') + "z\n");
}

}  // namespace
}  // namespace obrantis
