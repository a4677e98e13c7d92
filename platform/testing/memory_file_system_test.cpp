// The in-memory double keeps the host layer's promises, so that tests run on
// it prove something about the host.
#include "platform/testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::DirEntry;
using platform::FileIdentity;
using platform::OpenMode;
using platform::testing::MemoryFileSystem;

std::vector<std::string> Names(MemoryFileSystem& fs, const std::string& dir) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(fs.ListFolder(dir, &entries)) << dir;
  std::vector<std::string> names;
  for (const DirEntry& e : entries) {
    names.push_back(e.name + (e.is_directory ? "/" : ""));
  }
  return names;
}

TEST(MemoryFileSystem, PathsAndNamesAsOnWindows) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFile("c:\\Init\\b.ini", "b"));
  ASSERT_TRUE(fs.AddFile("C:/init//A.INI", "a"));
  ASSERT_TRUE(fs.AddFile("c:\\INIT\\_x", "x"));
  ASSERT_TRUE(fs.AddFolder("c:\\init\\sub"));
  EXPECT_TRUE(fs.CreateFolder("c:\\init\\sub\\deeper"));
  EXPECT_FALSE(fs.CreateFolder("c:\\init\\SUB"));
  EXPECT_FALSE(fs.CreateFolder("c:\\missing\\sub"));

  EXPECT_EQ(Names(fs, "C:\\init\\"),
            (std::vector<std::string>{"A.INI", "b.ini", "sub/", "_x"}));
  EXPECT_EQ(Names(fs, "c:"), (std::vector<std::string>{"Init/"}));
  EXPECT_EQ(fs.Contents("c:\\init\\a.ini"), "a");
  EXPECT_EQ(fs.Contents("c:\\init\\sub\\.\\..\\B.INI"), "b");
  EXPECT_EQ(fs.Contents("c:\\..\\..\\init\\b.ini"), "b");
  EXPECT_EQ(fs.Contents(std::string("c:\\init\\b.ini\0x", 16)), std::nullopt);

  platform::NodeId a, b;
  EXPECT_TRUE(fs.GetFolderId("c:\\init", &a));
  EXPECT_TRUE(fs.GetFolderId("C:/INIT/sub/..", &b));
  EXPECT_EQ(a, b);
  EXPECT_TRUE(fs.GetFolderId("c:\\init\\sub", &b));
  EXPECT_NE(a, b);
  EXPECT_FALSE(fs.GetFolderId("c:\\init\\b.ini", &b));
  std::string real;
  EXPECT_TRUE(fs.RealPath("c:\\INIT\\.\\SUB\\New\\x", &real));
  EXPECT_EQ(real, "/C:/Init/sub/New/x");
  EXPECT_FALSE(fs.RealPath("c:\\init\\b.ini\\x", &real));

  std::vector<DirEntry> entries{{"stale", false}};
  EXPECT_FALSE(fs.ListFolder("c:\\init\\b.ini", &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(fs.GetAttributes("c:\\init\\sub"), platform::kAttrDirectory);
  EXPECT_EQ(fs.GetAttributes("c:\\init\\none"), platform::kInvalidAttributes);

  std::string data = "stale";
  int error = 0;
  EXPECT_FALSE(fs.ReadFile("c:\\init\\none", &data, &error));
  EXPECT_TRUE(platform::IsNotFoundError(error));
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(fs.ReadFile("c:\\init\\b.ini\\x", &data, &error));
  EXPECT_TRUE(platform::IsNotFoundError(error));
  EXPECT_FALSE(fs.ReadFile("c:\\init", &data, &error));
  EXPECT_FALSE(platform::IsNotFoundError(error));
}

// Texts of one row name the same file, so they share a key; no two rows do.
TEST(MemoryFileSystem, FileKeysFollowTheNameLookUp) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFile("c:\\Init\\a.ini", "a"));
  const std::vector<std::vector<std::string>> rows = {
      {"c:\\Init\\a.ini", "C:/INIT/A.INI", "c:\\init\\.\\x\\..\\a.ini",
       "c:\\..\\init\\\\a.ini"},
      {"c:\\init\\missing.ini", "C:\\INIT\\MISSING.INI"},
      {"d:\\init\\a.ini", "D:/init/a.ini"},
      {"\\init\\a.ini", "init/a.ini", "/INIT/A.ini"},
      {"c:\\init", "c:\\init\\", "C:/Init/."},
  };
  std::vector<std::string> keys;
  for (const auto& row : rows) {
    std::string key = fs.FileKey(row.front());
    EXPECT_FALSE(key.empty()) << row.front();
    for (const std::string& text : row) {
      EXPECT_EQ(fs.FileKey(text), key) << text;
    }
    for (const std::string& other : keys) EXPECT_NE(key, other) << row.front();
    keys.push_back(key);
  }
  EXPECT_EQ(fs.FileKey(std::string("c:\\init\\a.ini\0x", 16)), "");
}

TEST(MemoryFileSystem, EveryWriteChangesTheIdentity) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFile("/d/a.ini", "one"));
  ASSERT_TRUE(fs.AddFile("/d/b.ini", "two"));
  FileIdentity first = fs.Identify("/d/a.ini");
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 3u);
  EXPECT_FALSE(fs.Identify("/d/c.ini").exists);
  EXPECT_FALSE(fs.Identify("/d").exists);

  // Same size, same bytes: a replacement is still another file.
  ASSERT_TRUE(fs.WriteFileAtomic("/d/a.ini", "one"));
  FileIdentity replaced = fs.Identify("/d/a.ini");
  EXPECT_NE(replaced.inode, first.inode);
  EXPECT_NE(replaced, first);

  // A copy writes in place and takes the source's time.
  int error = 0;
  ASSERT_TRUE(fs.CopyFile("/d/b.ini", "/d/a.ini", &error));
  FileIdentity copied = fs.Identify("/d/a.ini");
  EXPECT_EQ(copied.inode, replaced.inode);
  EXPECT_EQ(copied.mtime_ns, fs.Identify("/d/b.ini").mtime_ns);
  EXPECT_EQ(fs.Contents("/d/a.ini"), "two");
  EXPECT_TRUE(fs.CopyFile("/d/b.ini", "/d/new.ini", &error));
  EXPECT_FALSE(fs.CopyFile("/d/b.ini", "/d/B.INI", &error));
  EXPECT_EQ(error, platform::kErrorSameFile);
  EXPECT_FALSE(fs.CopyFile("/d/none", "/d/x", &error));
  EXPECT_TRUE(platform::IsNotFoundError(error));
  EXPECT_FALSE(fs.CopyFile("/d/b.ini", "/none/x", &error));
  EXPECT_TRUE(platform::IsNotFoundError(error));
  EXPECT_FALSE(fs.CopyFile("/d/b.ini", "/d", &error));
  EXPECT_EQ(error, EISDIR);

  std::FILE* f = fs.OpenExclusive("/d/a.ini", OpenMode::kReadWrite, &error);
  ASSERT_NE(f, nullptr);
  std::fputs("TW", f);
  std::fclose(f);
  EXPECT_EQ(fs.Contents("/d/a.ini"), "TWo");
  EXPECT_NE(fs.Identify("/d/a.ini"), copied);
}

TEST(MemoryFileSystem, ReadOnlyIsHonoured) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFile("/d/ro.ini", "keep"));
  ASSERT_TRUE(fs.AddFile("/d/src.ini", "new"));
  ASSERT_TRUE(fs.SetAttributes("/d/ro.ini", platform::kAttrReadOnly));
  EXPECT_EQ(fs.GetAttributes("/d/ro.ini"), platform::kAttrReadOnly);

  EXPECT_FALSE(fs.CanWrite("/d/ro.ini"));
  EXPECT_FALSE(fs.WriteFileAtomic("/d/ro.ini", "x"));
  int error = 0;
  EXPECT_FALSE(fs.CopyFile("/d/src.ini", "/d/ro.ini", &error));
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(fs.OpenExclusive("/d/ro.ini", OpenMode::kReadWrite, &error),
            nullptr);
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(fs.OpenExclusive("/d/ro.ini", OpenMode::kCreateOrEmpty, &error),
            nullptr);
  EXPECT_EQ(fs.Contents("/d/ro.ini"), "keep");
  std::FILE* f = fs.OpenExclusive("/d/ro.ini", OpenMode::kRead, &error);
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // A copy carries the bit; the clearing copy takes it off both sides first.
  ASSERT_TRUE(fs.CopyFile("/d/ro.ini", "/d/copy.ini", &error));
  EXPECT_EQ(fs.GetAttributes("/d/copy.ini"), platform::kAttrReadOnly);
  EXPECT_TRUE(fs.ClearReadOnlyAndCopy("/d/src.ini", "/d/ro.ini", &error));
  EXPECT_EQ(fs.Contents("/d/ro.ini"), "new");
  EXPECT_EQ(fs.GetAttributes("/d/ro.ini"), platform::kAttrNormal);

  ASSERT_TRUE(fs.SetAttributes("/d", platform::kAttrReadOnly));
  EXPECT_FALSE(fs.CanWrite("/d/other.ini"));
  EXPECT_FALSE(fs.WriteFileAtomic("/d/other.ini", "x"));
  EXPECT_FALSE(fs.CreateFolder("/d/sub"));
  EXPECT_FALSE(fs.CopyFile("/d/src.ini", "/d/other.ini", &error));
  EXPECT_EQ(fs.Contents("/d/other.ini"), std::nullopt);
}

TEST(MemoryFileSystem, ExclusiveOpensHoldTheFile) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFolder("/log"));
  int error = 0;
  EXPECT_EQ(fs.OpenExclusive("/log/run.log", OpenMode::kRead, &error),
            nullptr);
  EXPECT_TRUE(platform::IsNotFoundError(error));
  std::FILE* held =
      fs.OpenExclusive("/log/run.log", OpenMode::kCreateOrEmpty, &error);
  ASSERT_NE(held, nullptr);
  std::fputs("line\n", held);
  std::fflush(held);
  EXPECT_EQ(fs.Contents("/log/run.log"), "line\n");

  // Held: a second open fails and does not empty the file.
  EXPECT_EQ(fs.OpenExclusive("/log/run.log", OpenMode::kCreateOrEmpty, &error),
            nullptr);
  EXPECT_EQ(error, EWOULDBLOCK);
  EXPECT_EQ(fs.Contents("/log/run.log"), "line\n");
  std::fclose(held);

  std::FILE* again = fs.OpenExclusive("/log/run.log", OpenMode::kRead, &error);
  ASSERT_NE(again, nullptr);
  char buffer[16] = {};
  EXPECT_NE(std::fgets(buffer, sizeof buffer, again), nullptr);
  EXPECT_STREQ(buffer, "line\n");
  std::fclose(again);

  // A replacement while a stream is open leaves that stream on the old file.
  std::FILE* old = fs.OpenExclusive("/log/run.log", OpenMode::kReadWrite, &error);
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(fs.WriteFileAtomic("/log/run.log", "replaced"));
  std::fputs("LINE", old);
  std::fclose(old);
  EXPECT_EQ(fs.Contents("/log/run.log"), "replaced");
}

}  // namespace
