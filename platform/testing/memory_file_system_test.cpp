// The in-memory double keeps the host layer's promises, so that tests run on
// it prove something about the host.
#include "platform/testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::DirEntry;
using platform::Error;
using platform::FileIdentity;
using platform::OpenMode;
using platform::testing::MemoryFileSystem;

// The stream of an exclusive open, or nullptr with *error telling why.
std::FILE* Open(MemoryFileSystem& fs, const std::string& path, OpenMode mode,
                Error* error = nullptr) {
  // Starts non-null, so a failure that leaves the stream untouched is caught by the check below.
  std::FILE* stream = stdin;  // overwritten either way
  Error result = fs.OpenExclusive(path, mode, &stream);
  // A call must report success exactly when it hands out a stream.
  EXPECT_EQ(result.ok(), stream != nullptr) << path;
  if (error != nullptr) *error = result;
  return stream;
}

std::vector<std::string> Names(MemoryFileSystem& fs, const std::string& dir) {
  std::vector<DirEntry> entries;
  EXPECT_TRUE(fs.ListFolder(dir, &entries).ok()) << dir;
  std::vector<std::string> names;
  for (const DirEntry& e : entries) {
    // A trailing "/" marks folders, so one vector compares both names and kinds.
    names.push_back(e.name + (e.is_directory ? "/" : ""));
  }
  return names;
}

TEST(MemoryFileSystem, PathsAndNamesAsOnWindows) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFile("c:\\Init\\b.ini", "b"));
  // Same folder in another spelling with doubled separators: the file lands in "Init", whose first
  // spelling stays.
  ASSERT_TRUE(fs.AddFile("C:/init//A.INI", "a"));
  ASSERT_TRUE(fs.AddFile("c:\\INIT\\_x", "x"));
  ASSERT_TRUE(fs.AddFolder("c:\\init\\sub"));
  EXPECT_TRUE(fs.CreateFolder("c:\\init\\sub\\deeper").ok());
  // "SUB" differs from "sub" only in case, so the name is taken.
  EXPECT_FALSE(fs.CreateFolder("c:\\init\\SUB").ok());
  EXPECT_FALSE(fs.CreateFolder("c:\\missing\\sub").ok());

  // Names sort upper-cased, and '_' comes after the capital letters in ASCII, so "_x" is last.
  EXPECT_EQ(Names(fs, "C:\\init\\"),
            (std::vector<std::string>{"A.INI", "b.ini", "sub/", "_x"}));
  EXPECT_EQ(Names(fs, "c:"), (std::vector<std::string>{"Init/"}));
  EXPECT_EQ(fs.Contents("c:\\init\\a.ini"), "a");
  EXPECT_EQ(fs.Contents("c:\\init\\sub\\.\\..\\B.INI"), "b");
  // ".." components above the drive are ignored instead of failing.
  EXPECT_EQ(fs.Contents("c:\\..\\..\\init\\b.ini"), "b");
  // A NUL inside the text makes it name nothing, even though the text before it names a file.
  EXPECT_EQ(fs.Contents(std::string("c:\\init\\b.ini\0x", 16)), std::nullopt);

  platform::NodeId a, b;
  EXPECT_TRUE(fs.GetFolderId("c:\\init", &a).ok());
  // "sub/.." resolves to the folder itself, so both texts give one id.
  EXPECT_TRUE(fs.GetFolderId("C:/INIT/sub/..", &b).ok());
  EXPECT_EQ(a, b);
  EXPECT_TRUE(fs.GetFolderId("c:\\init\\sub", &b).ok());
  EXPECT_NE(a, b);
  EXPECT_FALSE(fs.GetFolderId("c:\\init\\b.ini", &b).ok());
  std::string real;
  EXPECT_TRUE(fs.RealPath("c:\\INIT\\.\\SUB\\New\\x", &real).ok());
  // Existing components take their stored spelling, while the missing "New" and "x" keep the
  // caller's.
  EXPECT_EQ(real, "/C:/Init/sub/New/x");
  // A component below a file cannot resolve, so the call fails.
  EXPECT_FALSE(fs.RealPath("c:\\init\\b.ini\\x", &real).ok());

  // Seeded with an entry to show a failed listing clears the output.
  std::vector<DirEntry> entries{{"stale", false}};
  EXPECT_FALSE(fs.ListFolder("c:\\init\\b.ini", &entries).ok());
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(fs.GetAttributes("c:\\init\\sub"), platform::kAttrDirectory);
  EXPECT_EQ(fs.GetAttributes("c:\\init\\none"), platform::kInvalidAttributes);

  std::string data = "stale";
  EXPECT_EQ(fs.ReadFile("c:\\init\\none", &data).cause(), Error::kNotFound);
  EXPECT_TRUE(data.empty());
  // A file where a folder must be is kPathNotFound, not kNotFound.
  EXPECT_EQ(fs.ReadFile("c:\\init\\b.ini\\x", &data).cause(),
            Error::kPathNotFound);
  EXPECT_EQ(fs.ReadFile("c:\\init", &data).cause(), Error::kAccessDenied);
}

// Texts of one row name the same file, so they share a key; no two rows do.
TEST(MemoryFileSystem, FileKeysFollowTheNameLookUp) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFile("c:\\Init\\a.ini", "a"));
  // The rows cover case, separators, "." and "..", a doubled separator, another drive, no drive,
  // and a trailing separator.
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
  // A text holding a NUL keys as the empty string, which no row's key equals.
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
  // A folder has no file identity.
  EXPECT_FALSE(fs.Identify("/d").exists);

  // Same size, same bytes: a replacement is still another file.
  ASSERT_TRUE(fs.WriteFileAtomic("/d/a.ini", "one").ok());
  FileIdentity replaced = fs.Identify("/d/a.ini");
  EXPECT_NE(replaced.inode, first.inode);
  EXPECT_NE(replaced, first);

  // A copy writes in place and takes the source's time.
  ASSERT_TRUE(fs.CopyFile("/d/b.ini", "/d/a.ini").ok());
  FileIdentity copied = fs.Identify("/d/a.ini");
  // The copy reuses the target's FileData, so the inode from the replacement stays.
  EXPECT_EQ(copied.inode, replaced.inode);
  EXPECT_EQ(copied.mtime_ns, fs.Identify("/d/b.ini").mtime_ns);
  EXPECT_EQ(fs.Contents("/d/a.ini"), "two");
  EXPECT_TRUE(fs.CopyFile("/d/b.ini", "/d/new.ini").ok());
  EXPECT_EQ(fs.CopyFile("/d/b.ini", "/d/B.INI").cause(), Error::kSameFile);
  EXPECT_TRUE(fs.CopyFile("/d/none", "/d/x").IsNotFound());
  // A missing target folder counts as not found, as a missing source does.
  EXPECT_TRUE(fs.CopyFile("/d/b.ini", "/none/x").IsNotFound());
  EXPECT_EQ(fs.CopyFile("/d/b.ini", "/d").cause(), Error::kAccessDenied);

  std::FILE* f = Open(fs, "/d/a.ini", OpenMode::kReadWrite);
  ASSERT_NE(f, nullptr);
  std::fputs("TW", f);
  std::fclose(f);
  // A read-write open starts at position 0 and does not truncate, so "TW" overwrites two of the
  // three bytes of "two".
  EXPECT_EQ(fs.Contents("/d/a.ini"), "TWo");
  // The stream's write moved the modification time, so the identity differs even with the inode
  // kept.
  EXPECT_NE(fs.Identify("/d/a.ini"), copied);
}

TEST(MemoryFileSystem, ReadOnlyIsHonoured) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFile("/d/ro.ini", "keep"));
  ASSERT_TRUE(fs.AddFile("/d/src.ini", "new"));
  ASSERT_TRUE(fs.SetAttributes("/d/ro.ini", platform::kAttrReadOnly).ok());
  EXPECT_EQ(fs.GetAttributes("/d/ro.ini"), platform::kAttrReadOnly);

  EXPECT_FALSE(fs.CanWrite("/d/ro.ini"));
  EXPECT_FALSE(fs.WriteFileAtomic("/d/ro.ini", "x").ok());
  EXPECT_EQ(fs.CopyFile("/d/src.ini", "/d/ro.ini").cause(),
            Error::kAccessDenied);
  Error error;
  EXPECT_EQ(Open(fs, "/d/ro.ini", OpenMode::kReadWrite, &error), nullptr);
  EXPECT_EQ(error.cause(), Error::kAccessDenied);
  // A read-only file must not be emptied by a creating open, as the next line confirms.
  EXPECT_EQ(Open(fs, "/d/ro.ini", OpenMode::kCreateOrEmpty), nullptr);
  EXPECT_EQ(fs.Contents("/d/ro.ini"), "keep");
  std::FILE* f = Open(fs, "/d/ro.ini", OpenMode::kRead);
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // A copy carries the bit; the clearing copy takes it off both sides first.
  ASSERT_TRUE(fs.CopyFile("/d/ro.ini", "/d/copy.ini").ok());
  // The read-only bit travels with the bytes to the new file.
  EXPECT_EQ(fs.GetAttributes("/d/copy.ini"), platform::kAttrReadOnly);
  EXPECT_TRUE(fs.ClearReadOnlyAndCopy("/d/src.ini", "/d/ro.ini").ok());
  EXPECT_EQ(fs.Contents("/d/ro.ini"), "new");
  EXPECT_EQ(fs.GetAttributes("/d/ro.ini"), platform::kAttrNormal);

  ASSERT_TRUE(fs.SetAttributes("/d", platform::kAttrReadOnly).ok());
  // A new name in a read-only folder is refused even though the folder itself is reachable.
  EXPECT_FALSE(fs.CanWrite("/d/other.ini"));
  EXPECT_FALSE(fs.WriteFileAtomic("/d/other.ini", "x").ok());
  EXPECT_FALSE(fs.CreateFolder("/d/sub").ok());
  EXPECT_EQ(fs.CopyFile("/d/src.ini", "/d/other.ini").cause(),
            Error::kAccessDenied);
  EXPECT_EQ(fs.Contents("/d/other.ini"), std::nullopt);
}

TEST(MemoryFileSystem, ExclusiveOpensHoldTheFile) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.AddFolder("/log"));
  Error error;
  // kRead never creates, so a missing file is reported not found.
  EXPECT_EQ(Open(fs, "/log/run.log", OpenMode::kRead, &error), nullptr);
  EXPECT_TRUE(error.IsNotFound());
  std::FILE* held = Open(fs, "/log/run.log", OpenMode::kCreateOrEmpty);
  ASSERT_NE(held, nullptr);
  std::fputs("line\n", held);
  // The flush pushes stdio's buffer through the cookie's write, so the bytes are visible before
  // the close.
  std::fflush(held);
  EXPECT_EQ(fs.Contents("/log/run.log"), "line\n");

  // Held: a second open fails and does not empty the file.
  EXPECT_EQ(Open(fs, "/log/run.log", OpenMode::kCreateOrEmpty, &error),
            nullptr);
  EXPECT_EQ(error.cause(), Error::kSharingViolation);
  EXPECT_EQ(fs.Contents("/log/run.log"), "line\n");
  // Closing releases the hold, so the next open succeeds.
  std::fclose(held);

  std::FILE* again = Open(fs, "/log/run.log", OpenMode::kRead);
  ASSERT_NE(again, nullptr);
  char buffer[16] = {};
  EXPECT_NE(std::fgets(buffer, sizeof buffer, again), nullptr);
  EXPECT_STREQ(buffer, "line\n");
  std::fclose(again);

  // A replacement while a stream is open leaves that stream on the old file.
  std::FILE* old = Open(fs, "/log/run.log", OpenMode::kReadWrite);
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(fs.WriteFileAtomic("/log/run.log", "replaced").ok());
  std::fputs("LINE", old);
  std::fclose(old);
  // The old stream wrote into the replaced FileData, so the name still shows the replacement's
  // bytes.
  EXPECT_EQ(fs.Contents("/log/run.log"), "replaced");
}

}  // namespace
