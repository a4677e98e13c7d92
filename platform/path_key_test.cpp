#include "platform/path_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform {
namespace {

TEST(PathKeyTest, FoldsCaseAndSeparators) {
  struct Case {
    std::string_view host_path;
    std::string key;
  } cases[] = {
      {"/a//b/", "/A/B"}, {"\\x\\y", "/X/Y"}, {"/", "/"},
      {"//", "/"},        {"a", "A"},         {"/\xE4z", "/\xE4Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathKey(c.host_path), c.key);
}

TEST(PathKeyTest, KeyIsUnderStopsAtComponentBoundaries) {
  struct Case {
    std::string_view key;
    std::string_view folder;
    bool under;
  } cases[] = {
      {"/A/B", "/A", true},  {"/A/B", "/A/B", true}, {"/A", "/", true},
      {"/A/BC", "/A/B", false}, {"/A", "/A/B", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyIsUnder(c.key, c.folder), c.under) << c.key << " " << c.folder;
  }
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(CaseBlindEqual{}(c.a, c.b), c.same) << c.a << " " << c.b;
    if (c.same) {
      EXPECT_EQ(NameHashIgnoringCase(c.a), NameHashIgnoringCase(c.b)) << c.a;
    }
  }
}

TEST(NameCaseTest, HashesAreFnv1a) {
  // Published FNV-1a (64-bit) values.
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

}  // namespace
}  // namespace platform
