#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/fnv1a.h"

namespace platform {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  // "@", "[", "`" and "{" stand next to the letters; bytes above 0x7F (here
  // UTF-8 "ä" and Latin-1 "Ä") keep their value.
  const std::string text = "@AZaz[`{\xC3\xA4\xC4_09";
  EXPECT_EQ(UpperCased(text), "@AZAZ[`{\xC3\xA4\xC4_09");
  EXPECT_EQ(LowerCased(text), "@azaz[`{\xC3\xA4\xC4_09");
  EXPECT_TRUE(SameNameIgnoringCase("Hw_Inf.INI", "hw_inf.ini"));
  EXPECT_FALSE(SameNameIgnoringCase("\xC3\xA4.ini", "\xC3\x84.ini"));
  EXPECT_FALSE(SameNameIgnoringCase("a.ini", "a.ini "));
}

struct OrderCase {
  const char* first;
  const char* second;
};

// Each pair in the order a listing of the target system gives.
TEST(AsciiCase, NtfsNameLessIsTheListingOrder) {
  const std::vector<OrderCase> cases = {
      {"A", "a"},            // one name upper-cased: plain bytes decide
      {"a", "B"},            // letters without regard to case
      {"a", "a.ini"},        // a prefix first
      {"a.INI", "a.ini"},    // differing only in case, at the end
      {"Z", "_x"},           // "_" (0x5F) after the upper-case letters
      {"_x", "~"},           //
      {"~", "\xC3\xA4"},     // bytes above 0x7F last, compared unsigned
      {"\xC3\x84", "\xC3\xA4"},
      {"", "a"},
  };
  for (const OrderCase& c : cases) {
    EXPECT_TRUE(NtfsNameLess(c.first, c.second)) << c.first << " " << c.second;
    EXPECT_FALSE(NtfsNameLess(c.second, c.first)) << c.first << " " << c.second;
  }
  EXPECT_FALSE(NtfsNameLess("same", "same"));
}

TEST(AsciiCase, CaseBlindMapsTakeAnySpelling) {
  std::unordered_set<std::string, CaseBlindHash, CaseBlindEqual> names = {
      "Hw_Inf.ini", "IOSYS.INI"};
  EXPECT_EQ(names.count(std::string("hw_inf.INI")), 1u);
  EXPECT_EQ(names.count(std::string("iosys.ini")), 1u);
  EXPECT_EQ(names.count(std::string("iosys.ini ")), 0u);
  EXPECT_EQ(CaseBlindHash{}("Hw_Inf.ini"), CaseBlindHash{}("HW_INF.INI"));

  // One key for both spellings, kept as first given; the order is the
  // listing's.
  std::map<std::string, int, CaseBlindLess> ordered;
  for (const char* name : {"b", "_x", "A", "a", "Z"}) ++ordered[name];
  std::vector<std::string> keys;
  for (const auto& [name, count] : ordered) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "Z", "_x"}));
  EXPECT_EQ(ordered.at("a"), 2);
}

// The published FNV-1a 64-bit values: a changed constant would change the
// order of every hashed container, and so what reads them in order writes.
TEST(AsciiCase, HashesAreFnv1a) {
  EXPECT_EQ(Fnv1a(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a("foobar"), 0x85944171f73967e8ull);
  EXPECT_EQ(NameHashIgnoringCase("foobar"), Fnv1a("FOOBAR"));
  // Bytes above 0x7F go in unsigned.
  EXPECT_EQ(Fnv1a("\xE4"), (0xcbf29ce484222325ull ^ 0xE4) * 1099511628211ull);
}

}  // namespace
}  // namespace platform
