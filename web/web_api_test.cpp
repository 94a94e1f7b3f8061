// The module's C functions as the page calls them: the options it passes,
// the refusals of options that cannot be used, and the parts it reads back.
#include "web/web_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// The byte strings of a result block, which is then freed.
std::vector<std::string> parts_of(const std::uint32_t* table) {
  // A null block yields no parts and nothing is freed; otherwise the block is freed only after
  // every part has been copied out.
  std::vector<std::string> parts;
  if (table == nullptr) return parts;
  // table[0] is the count of parts, and part k's address and length sit at table[1 + 2k] and
  // table[2 + 2k].
  for (std::uint32_t k = 0; k < table[0]; ++k) {
    // The module hands out 32-bit addresses, widened through uintptr_t before they become a
    // pointer.
    const auto* address = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(table[1 + 2 * k]));
    // Building from an explicit length keeps embedded NUL bytes and needs no terminator.
    parts.emplace_back(address, table[2 + 2 * k]);
  }
  obrantis_web_free(table);
  return parts;
}

/// Options as the page sends them: name, NUL, value, NUL, ...
std::string options_text(const std::vector<std::pair<std::string, std::string>>& options) {
  // std::string holds the NUL separators, so text.size() counts them; with no options the text is
  // empty and its size is 0.
  std::string text;
  for (const auto& [name, value] : options) {
    text += name;
    text += '\0';
    text += value;
    text += '\0';
  }
  return text;
}

std::vector<std::string> import(std::string_view file, const std::vector<std::pair<std::string, std::string>>& options,
                                int pool = 0) {
  // The options text must outlive the call, because only its address and size are passed.
  const std::string text = options_text(options);
  return parts_of(obrantis_web_import(file.data(), file.size(), text.data(), text.size(), pool));
}

// Two count columns: females, then males.
constexpr std::string_view kTwoGroups = "1101 3 1;\n0110 2 4;\n1000 1 0;\n";

// Each case must come back with status 2, an empty input file in part 1, and a failure diagnostic
// in part 3 that names the offending value. "pool" is refused as an option name because pooling is
// passed only through the int argument.
TEST(WebImport, RefusesWhatItCannotUseAndImportsNothing) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> options;
    int pool;
    std::string named;
  };
  const std::vector<Case> cases = {
      {{}, 2, "pool is 2"},
      {{}, -1, "pool is -1"},
      {{{"shape", "tabel"}}, 0, "unknown shape \"tabel\""},
      {{{"shape", "0"}}, 0, "unknown shape \"0\""},
      {{{"pool", "1"}}, 0, "unknown option \"pool\""},
      {{{"groups", "2"}}, 0, "unknown option \"groups\""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> parts = import(kTwoGroups, c.options, c.pool);
    ASSERT_GE(parts.size(), 4U) << c.named;
    // rfind(prefix, 0) == 0 checks that the JSON starts with the prefix.
    EXPECT_EQ(parts[0].rfind("{\"status\":2,", 0), 0U) << parts[0];
    EXPECT_TRUE(parts[1].empty()) << c.named;
    EXPECT_NE(parts[3].find(c.named), std::string::npos) << parts[3];
  }
}

// Pooling both count columns and picking group 1 each import cleanly, but they must give different
// input files.
TEST(WebImport, PoolsOnlyWhenAskedAndTakesTheShapeNamed) {
  const std::vector<std::string> pooled = import(kTwoGroups, {{"shape", "histories"}, {"source", "two.inp"}}, 1);
  ASSERT_GE(pooled.size(), 4U);
  EXPECT_EQ(pooled[0].rfind("{\"status\":0,", 0), 0U) << pooled[3];
  const std::vector<std::string> females = import(kTwoGroups, {{"group", "1"}, {"shape", "automatic"}}, 0);
  ASSERT_GE(females.size(), 4U);
  EXPECT_EQ(females[0].rfind("{\"status\":0,", 0), 0U) << females[3];
  EXPECT_NE(pooled[1], females[1]);
  // Without a group or pooling the two count columns are a choice.
  const std::vector<std::string> asked = import(kTwoGroups, {}, 0);
  ASSERT_GE(asked.size(), 4U);
  EXPECT_EQ(asked[0].rfind("{\"status\":2,", 0), 0U);
  EXPECT_FALSE(asked[3].empty());
}

// Column 2's label is worked out from kTwoGroups: its counts 1, 4 and 0 add up to 5 animals.
TEST(WebImport, WritesTheChoiceAndTheReadingAsJson) {
  const std::vector<std::string> parts = import(kTwoGroups, {}, 0);
  ASSERT_GE(parts.size(), 4U);
  const std::string& json = parts[0];
  EXPECT_NE(json.find("\"reading\":{\"shape\":"), std::string::npos) << json;
  EXPECT_NE(json.find("\"columns\":["), std::string::npos) << json;
  EXPECT_NE(json.find("\"warnings\":0}"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("role":"history","given":false)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"x("choice":{"kind":"count_column","subject":"","pool":true,"candidates":[{"value":"1",)x"),
            std::string::npos) << json;
  EXPECT_NE(json.find(R"x("value":"2","label":"2 (5 animals)","animals":5,"lost":0,"place":"","missingMark":false})x"),
            std::string::npos) << json;
  // Imported: no choice.
  const std::vector<std::string> imported = import(kTwoGroups, {{"group", "2"}}, 0);
  ASSERT_GE(imported.size(), 4U);
  EXPECT_NE(imported[0].find("\"choice\":null"), std::string::npos) << imported[0];
}

// The CSV cell "a""b\c" reads as a"b\c, and the JSON must escape it as a\"b\\c.
TEST(WebImport, QuotesTheUsersTextInTheJson) {
  // A header cell with a quote and a backslash reaches the JSON escaped.
  const std::vector<std::string> parts = import("id,\"a\"\"b\\c\",ch\n1,x,101\n", {{"shape", "table"}}, 0);
  ASSERT_GE(parts.size(), 4U);
  EXPECT_NE(parts[0].find(R"("name":"a\"b\\c")"), std::string::npos) << parts[0];
  // No doubled CSV quote may survive into the JSON.
  EXPECT_EQ(parts[0].find("\"\"b"), std::string::npos) << parts[0];
}

// FORMAT (4I1,1X,I2) reads four one-digit history columns, skips one, then takes a two-digit
// count.
TEST(WebConvert, GivesEveryPartOfAConversion) {
  constexpr std::string_view kInput = "TITLE two records\nFORMAT (4I1,1X,I2)\nPERIODS=4\n1101  3\n0110  2\n";
  const std::vector<std::string> parts = parts_of(obrantis_web_convert(kInput.data(), kInput.size()));
  ASSERT_GE(parts.size(), 7U);
  // Part 5, the failure's diagnostic, is printed so a failed conversion shows why.
  EXPECT_EQ(parts[0].rfind("{\"status\":0,\"modelScript\":true,\"periods\":4,", 0), 0U) << parts[0] << parts[5];
  EXPECT_FALSE(parts[4].empty());
  // The title reaches the page in upper case.
  EXPECT_EQ(parts[6], "TWO RECORDS");
}

}  // namespace
