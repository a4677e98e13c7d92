/*
 * Checks the path-text helpers against tables of cases. SplitPathText must break Windows-style
 * text into a drive, a relative flag, components and a trailing-separator flag, resolving "." and
 * ".." as it goes. FolderCount, SplitLeaf, Join and WithoutTrailingSlashes are each held to
 * expected outputs. Every row passes its input as the failure message, so a failing row names
 * itself.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::internal {
namespace {

using Parts = std::vector<std::string_view>;

TEST(SplitPathTextTest, TakesTextsApartByTheWindowsRules) {
  // One row: the text, then the drive letter, relative flag, components and trailing flag it must
  // split into; the rows give '\0' where the text has no drive.
  struct Case {
    std::string_view text;
    char drive;
    bool relative;
    Parts parts;
    bool trailing;
  } cases[] = {
      // Both separators; repeats count as one.
      {"a\\b/c", '\0', true, {"a", "b", "c"}, false},
      {"\\\\a//\\b\\\\", '\0', false, {"a", "b"}, true},
      {"\\", '\0', false, {}, true},
      {"name", '\0', true, {"name"}, false},
      // A drive is a letter and a colon, kept as given.
      {"c:", 'c', false, {}, false},
      {"C:\\", 'C', false, {}, true},
      {"d:init", 'd', false, {"init"}, false},
      {"1:\\x", '\0', true, {"1:", "x"}, false},
      {"ab:\\x", '\0', true, {"ab:", "x"}, false},
      // "." and ".." go by name; ".." stops at a drive's root or the root.
      {"d:\\init\\.\\sub\\..\\HW_INF.INI", 'd', false, {"init", "HW_INF.INI"},
       false},
      {"d:\\..\\..\\init\\", 'd', false, {"init"}, true},
      {"d:..\\x.ini", 'd', false, {"x.ini"}, false},
      {"\\..\\..", '\0', false, {}, false},
      {"\\a\\b\\..\\", '\0', false, {"a"}, true},
      // Only a relative text keeps a leading "..".
      {"..\\x\\..\\..\\y", '\0', true, {"..", "..", "y"}, false},
      {"a\\..\\..\\b", '\0', true, {"..", "b"}, false},
      {"init\\..\\new.ini", '\0', true, {"new.ini"}, false},
      {".", '\0', true, {}, false},
      {".\\init\\", '\0', true, {"init"}, true},
      {"...\\a", '\0', true, {"...", "a"}, false},
  };
  // Every row here is non-empty text, so each split must also leave empty false.
  for (const Case& c : cases) {
    // For "d:\\..\\..\\init\\", both ".." stop at the drive's root, which leaves only "init" with
    // the trailing flag set.
    const PathText p = SplitPathText(c.text);
    EXPECT_EQ(p.drive, c.drive) << c.text;
    EXPECT_EQ(p.relative, c.relative) << c.text;
    EXPECT_EQ(p.parts, c.parts) << c.text;
    EXPECT_EQ(p.trailing, c.trailing) << c.text;
    EXPECT_FALSE(p.empty) << c.text;
  }
}

// "" names no file, unlike "." (the working folder): the split tells them
// apart though both have no components.
TEST(SplitPathTextTest, TellsTheEmptyTextApart) {
  // Both "" and "." end with no components and with relative set, so the empty flag is the only
  // thing that tells them apart.
  const PathText empty = SplitPathText("");
  EXPECT_TRUE(empty.empty);
  EXPECT_TRUE(empty.relative);
  EXPECT_TRUE(empty.parts.empty());
  EXPECT_FALSE(empty.trailing);
  EXPECT_FALSE(SplitPathText(".").empty);
}

TEST(PathTextTest, FolderCountLeavesOutTheLastComponentOfAFile) {
  struct Case {
    std::string_view text;
    std::size_t count;
  } cases[] = {
      {"a\\b\\c.ini", 2}, {"a\\b\\", 2}, {"c:\\x", 0}, {"c:\\", 0},
      {"", 0},            {"a\\..", 0},
  };
  // The last component counts as a folder only when a separator follows it. "a\\b\\c.ini" gives 2
  // of its 3 components, "a\\b\\" keeps both, and "a\\.." resolves to nothing, so it gives 0.
  for (const Case& c : cases) {
    EXPECT_EQ(FolderCount(SplitPathText(c.text)), c.count) << c.text;
  }
}

TEST(PathTextTest, SplitLeafKeepsTheFolderWithItsSeparator) {
  struct Case {
    std::string_view text;
    bool split;
    std::string_view folder;
    std::string_view leaf;
  } cases[] = {
      {"a\\b.ini", true, "a\\", "b.ini"},
      {"c:\\x/y", true, "c:\\x/", "y"},
      {"\\x", true, "\\", "x"},
      {"a\\\\b", true, "a\\\\", "b"},
      {"name", false, "", ""},
      {"c:x", false, "", ""},
      {"a\\", false, "", ""},
      {"a\\.", false, "", ""},
      {"a\\..", false, "", ""},
  };
  // The folder side keeps the last separator and any repeat before it. Text with no separator, a
  // drive prefix alone such as "c:x", a trailing separator, or a last component of "." or ".."
  // gives no split.
  for (const Case& c : cases) {
    std::string_view folder, leaf;
    EXPECT_EQ(SplitLeaf(c.text, &folder, &leaf), c.split) << c.text;
    // Rows for a refused split carry no expected folder or leaf, so the outputs are compared only
    // when the split succeeds.
    if (c.split) {
      EXPECT_EQ(folder, c.folder) << c.text;
      EXPECT_EQ(leaf, c.leaf) << c.text;
    }
  }
}

TEST(PathTextTest, JoinPutsOneSlashBetweenComponents) {
  // The same two components serve every row; count picks how many of them are joined.
  const Parts parts = {"a", "b"};
  struct Case {
    std::string base;
    bool relative;
    std::size_t count;
    std::string joined;
  } cases[] = {
      {"/", false, 2, "/a/b"},   {"/x", false, 1, "/x/a"},
      {"/x/", false, 1, "/x/a"}, {"", true, 2, "a/b"},
      {"", true, 0, "."},        {"", false, 0, "/"},
      {"/x", false, 0, "/x"},
  };
  // Components go on with single slashes, and none is added after a base that already ends in one.
  // With nothing joined, an empty relative base gives "." and an empty absolute base gives "/".
  for (const Case& c : cases) {
    EXPECT_EQ(Join(c.base, c.relative, parts, c.count), c.joined)
        << c.base << " " << c.count;
  }
}

TEST(PathTextTest, WithoutTrailingSlashesKeepsTheRoot) {
  struct Case {
    std::string path;
    std::string trimmed;
  } cases[] = {
      {"/a//", "/a"}, {"/", "/"}, {"//", "/"}, {"a", "a"}, {"", ""},
  };
  // Trailing slashes are removed, but a path made only of slashes keeps one, so "//" becomes "/"
  // while "" stays empty.
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutTrailingSlashes(c.path), c.trimmed) << c.path;
  }
}

}  // namespace
}  // namespace platform::internal
