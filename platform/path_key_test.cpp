/*
 * Checks that PathKey collapses either separator, drops trailing ones and upper-cases only ASCII
 * letters, and that KeyIsUnder accepts equal keys and descendants but not siblings that share a
 * prefix.
 */
#include "platform/path_key.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
    // The key and folder are streamed so a failure names its case.
    EXPECT_EQ(KeyIsUnder(c.key, c.folder), c.under) << c.key << " " << c.folder;
  }
}

}  // namespace
}  // namespace platform
