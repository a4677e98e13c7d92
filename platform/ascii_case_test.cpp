#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/fnv1a.h"

namespace platform {
namespace {

TEST(NameCaseTest, FoldsOnlyAsciiLetters) {
  // "@", "[", "`" and "{" stand next to the letters; bytes above 0x7F (here
  // UTF-8 "ä" and Latin-1 "Ä") keep their value.
  const std::string text = "@AZaz[`{\xC3\xA4\xC4_09";
  EXPECT_EQ(UpperCased(text), "@AZAZ[`{\xC3\xA4\xC4_09");
  EXPECT_EQ(LowerCased(text), "@azaz[`{\xC3\xA4\xC4_09");
  std::string letters;
  for (char c : text) {
    if (IsAsciiLetter(c)) letters += c;
  }
  EXPECT_EQ(letters, "AZaz");
}

TEST(NameCaseTest, SameNameFoldsAsciiLettersOnly) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
  } cases[] = {
      {"Hw_Inf.ini", "HW_INF.INI", true},
      {"a", "ab", false},
      {"[", "{", false},        // differ by the case bit, but are no letters
      {"\xE4", "\xC4", false},  // only ASCII letters fold
      {"", "", true},
      {"a.ini", "a.ini ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(CaseBlindEqual{}(c.a, c.b), c.same) << c.a << " " << c.b;
    if (c.same) {
      EXPECT_EQ(NameHashIgnoringCase(c.a), NameHashIgnoringCase(c.b)) << c.a;
    }
  }
}

// The published FNV-1a 64-bit values: a changed constant would change the
// order of every hashed container, and so what reads them in order writes.
TEST(NameCaseTest, HashesAreFnv1a) {
  EXPECT_EQ(Fnv1a(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a("foobar"), 0x85944171f73967e8ull);
  EXPECT_NE(Fnv1a("foobar"), Fnv1a("FOOBAR"));
  EXPECT_EQ(NameHashIgnoringCase("foobar"), Fnv1a("FOOBAR"));
  // Bytes above 0x7F count as unsigned.
  EXPECT_EQ(Fnv1a("\xE4"), (0xcbf29ce484222325ull ^ 0xE4) * 1099511628211ull);
}

TEST(NameCaseTest, CaseBlindSetFindsAnySpelling) {
  std::unordered_set<std::string, CaseBlindHash, CaseBlindEqual> names = {
      "Hw_Inf.ini", "iosys.ini"};
  EXPECT_NE(names.find(std::string_view("HW_INF.INI")), names.end());
  EXPECT_NE(names.find(std::string_view("IOSYS.INI")), names.end());
  EXPECT_EQ(names.find(std::string_view("hw_inf.in")), names.end());
}

// Pairs in the order a listing of the target system gives them.
TEST(NameCaseTest, NtfsOrderComparesUpperCasedThenBytes) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool less;
  } cases[] = {
      {"abc", "ABD", true},
      {"b", "_a", true},     // 'B' sorts before '_'; 'b' would not
      {"a", "AB", true},     // a prefix first
      {"Abc", "abc", true},  // same name: by bytes
      {"abc", "Abc", false},
      {"abc", "abc", false},
      {"z", "\xC4", true},   // bytes above 0x7F after ASCII
      {"a.INI", "a.ini", true},
      {"_x", "~", true},
      {"~", "\xC3\xA4", true},
      {"\xC3\x84", "\xC3\xA4", true},  // compared unsigned
      {"", "a", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NtfsNameLess(c.a, c.b), c.less) << c.a << " " << c.b;
    if (c.less) {
      EXPECT_FALSE(NtfsNameLess(c.b, c.a)) << c.b << " " << c.a;
    }
  }
  std::vector<std::string> names = {"b", "ABC", "_x", "abc", "Abc", "a"};
  std::sort(names.begin(), names.end(), NtfsNameLess);
  EXPECT_EQ(names,
            (std::vector<std::string>{"a", "ABC", "Abc", "abc", "b", "_x"}));
}

TEST(NameCaseTest, NtfsFolderOrderKeysOneNameInListingOrder) {
  // One key for both spellings, kept as first given.
  std::map<std::string, int, NtfsFolderOrder> ordered;
  for (const char* name : {"b", "_x", "A", "a", "Z"}) ++ordered[name];
  std::vector<std::string> keys;
  for (const auto& [name, count] : ordered) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "Z", "_x"}));
  EXPECT_EQ(ordered.at("a"), 2);
  EXPECT_NE(ordered.find(std::string_view("_X")), ordered.end());
}

}  // namespace
}  // namespace platform
