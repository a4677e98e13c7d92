/*
 * Tests the POSIX host file system against Windows-like rules. Path texts find existing entries
 * whatever their case and may use backslashes, listings come back in an upper-cased order, and
 * read-only means no write bits. Each test works in the fixture's fresh temporary folder through
 * fs_, sets up and checks with plain system calls and the shared helpers Read, Listing and ModeOf.
 * Several tests first fill the path cache with a listing, so a later call spelled otherwise must
 * still find the same entry. The last tests swap in other FileSystem objects with ScopedFileSystem
 * and check that Fs() returns to the host afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_dir.h"

#include "platform/file_system_posix_test_support.h"

namespace platform {
namespace {

TEST_F(FileSystemTest, ListFolderInNtfsOrder) {
  // Each name is an empty file; the set covers a case pair, punctuation on both sides of the
  // letters and a name with bytes above 0x7F.
  for (const char* name : {"b", "A", "_x", "\xC3\xA4", "a.ini", "Z", "a", "~"}) {
    tmp_.Write(std::string("d/") + name, "");
  }
  // A folder, a link to it and a link to nothing: the link to the folder is listed as a folder
  // ("link/"), the dangling one as a file.
  ASSERT_EQ(mkdir((tmp_ / "d/Sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink("Sub", (tmp_ / "d/link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (tmp_ / "d/dangling").c_str()), 0);
  // Upper-cased: "_" (0x5F) sorts after the letters; "A" and "a" are the
  // same name, so plain bytes break the tie; bytes above 0x7F come last.
  EXPECT_EQ(Listing(tmp_.path() + "\\D"),
            (std::vector<std::string>{"A", "a", "a.ini", "b", "dangling", "link/",
                                      "Sub/", "Z", "_x", "~", "\xC3\xA4"}));
  // The vector starts with a stale entry, so the test shows that a failing ListFolder clears it.
  std::vector<DirEntry> entries = {{"stale", false}};
  EXPECT_FALSE(fs_.ListFolder(tmp_ / "missing", &entries).ok());
  EXPECT_TRUE(entries.empty());
  // A regular file is not a folder, so listing it fails too.
  EXPECT_FALSE(fs_.ListFolder(tmp_ / "d/b", &entries).ok());
}

TEST_F(FileSystemTest, FolderIdsAndRealPathsSeeThroughLinks) {
  tmp_.Write("Real/Init/a.ini", "");
  ASSERT_EQ(symlink("Real", (tmp_ / "link").c_str()), 0);
  NodeId real, linked, other;
  // "REAL\\init" finds Real/Init despite case and separator, and the same folder reached through
  // the link gets the same id, so ids follow links.
  ASSERT_TRUE(fs_.GetFolderId(tmp_ / "REAL\\init", &real).ok());
  ASSERT_TRUE(fs_.GetFolderId(tmp_ / "link/Init/", &linked).ok());
  ASSERT_TRUE(fs_.GetFolderId(tmp_ / "Real", &other).ok());
  EXPECT_EQ(real, linked);
  EXPECT_NE(real, other);
  // A file has no folder id, and neither has a missing name.
  EXPECT_FALSE(fs_.GetFolderId(tmp_ / "Real/Init/a.ini", &other).ok());
  EXPECT_FALSE(fs_.GetFolderId(tmp_ / "missing", &other).ok());

  // Expected paths are built on the resolved temporary folder, so any link above it does not make
  // them differ.
  char* base = realpath(tmp_.path().c_str(), nullptr);
  ASSERT_NE(base, nullptr);
  const std::string t = base;
  free(base);
  struct Case {
    std::string text;
    std::string real;
  } cases[] = {
      {tmp_ / "real\\INIT\\", t + "/Real/Init"},
      {tmp_ / "LINK\\init", t + "/Real/Init"},
      {tmp_ / "link\\init\\..\\init\\.\\new\\init", t + "/Real/Init/new/init"},
      {tmp_ / "gone\\x", t + "/gone/x"},
  };
  // Worked cases: a trailing separator is dropped, the case is corrected to the on-disk spelling,
  // ".." and "." are taken out after the link is followed, and a missing tail ("new/init", "x") is
  // appended as given.
  for (const Case& c : cases) {
    std::string got;
    EXPECT_TRUE(fs_.RealPath(c.text, &got).ok()) << c.text;
    EXPECT_EQ(got, c.real) << c.text;
  }
  std::string got;
  // A path that goes on past a regular file cannot be resolved.
  EXPECT_FALSE(fs_.RealPath(tmp_ / "real/init/a.ini/x", &got).ok());
}

TEST_F(FileSystemTest, AttributesFollowTheOwnerWriteBit) {
  tmp_.Write("f.ini", "x");
  const std::string f = tmp_ / "F.INI";
  EXPECT_EQ(fs_.GetAttributes(f), kAttrNormal);
  EXPECT_EQ(fs_.GetAttributes(tmp_.path()), kAttrDirectory);
  EXPECT_EQ(fs_.GetAttributes(tmp_ / "none"), kInvalidAttributes);

  // Read-only plus normal clears every write bit (0444), and reading back reports read-only alone.
  ASSERT_TRUE(fs_.SetAttributes(f, kAttrReadOnly | kAttrNormal).ok());
  EXPECT_EQ(ModeOf(tmp_ / "f.ini"), 0444u);
  EXPECT_EQ(fs_.GetAttributes(f), kAttrReadOnly);

  // Clearing read-only gives 0644 back, owner write included.
  ASSERT_TRUE(fs_.SetAttributes(f, kAttrNormal).ok());
  EXPECT_EQ(ModeOf(tmp_ / "f.ini"), 0644u);
  EXPECT_EQ(fs_.GetAttributes(f), kAttrNormal);

  EXPECT_FALSE(fs_.SetAttributes(tmp_ / "none", kAttrNormal).ok());
}

TEST_F(FileSystemTest, CreateFolder) {
  // A trailing backslash is accepted; "NEW" then fails because the folder exists under another
  // case.
  EXPECT_TRUE(fs_.CreateFolder(tmp_ / "new\\").ok());
  EXPECT_EQ(fs_.GetAttributes(tmp_ / "NEW"), kAttrDirectory);
  EXPECT_FALSE(fs_.CreateFolder(tmp_ / "NEW").ok());  // exists, in any case
  tmp_.Write("file", "");
  EXPECT_FALSE(fs_.CreateFolder(tmp_ / "file").ok());
  EXPECT_FALSE(fs_.CreateFolder(tmp_ / "a\\b").ok());  // parent missing
  EXPECT_TRUE(fs_.CreateFolder(tmp_ / "Zed").ok());
  // "zed" finds the parent "Zed" by case, so the inner folder lands inside it.
  EXPECT_TRUE(fs_.CreateFolder(tmp_ / "zed\\inner").ok());
  EXPECT_EQ(fs_.GetAttributes(tmp_ / "Zed/inner"), kAttrDirectory);
}

TEST_F(FileSystemTest, ReadFileErrors) {
  // The output starts non-empty to show that a failed read clears it.
  std::string data = "stale";
  Error error = fs_.ReadFile(tmp_ / "missing", &data);
  EXPECT_EQ(error.code(), ENOENT);
  EXPECT_TRUE(error.IsNotFound());
  EXPECT_TRUE(data.empty());
  // A folder fails without counting as not found.
  error = fs_.ReadFile(tmp_.path(), &data);
  EXPECT_FALSE(error.ok());
  EXPECT_FALSE(error.IsNotFound());
  // A FIFO is refused as kNotRegularFile; opening it for reading could otherwise block without a
  // writer.
  ASSERT_EQ(mkfifo((tmp_ / "fifo").c_str(), 0644), 0);
  // Does not hang.
  EXPECT_EQ(fs_.ReadFile(tmp_ / "fifo", &data).cause(), Error::kNotRegularFile);
}

TEST_F(FileSystemTest, WriteFileAtomicReplacesAndKeepsMode) {
  // A new file gets mode 0644; the chmod to 0600 then shows that a replacement keeps the old mode.
  ASSERT_TRUE(fs_.WriteFileAtomic(tmp_ / "New.ini", "first").ok());
  EXPECT_EQ(ModeOf(tmp_ / "New.ini"), 0644u);
  ASSERT_EQ(chmod((tmp_ / "New.ini").c_str(), 0600), 0);
  const std::uint64_t inode = fs_.Identify(tmp_ / "New.ini").inode;

  // Spelled "NEW.INI", the write replaces "New.ini" and keeps its spelling; the embedded NUL shows
  // the data is written whole, not as a C string.
  ASSERT_TRUE(fs_.WriteFileAtomic(tmp_ / "NEW.INI", std::string("a\0b", 3)).ok());
  EXPECT_EQ(Read(tmp_ / "New.ini"), std::string("a\0b", 3));
  EXPECT_EQ(ModeOf(tmp_ / "New.ini"), 0600u);
  // A new inode shows the file was replaced, not rewritten in place, and the single listing entry
  // shows no temporary file stayed.
  EXPECT_NE(fs_.Identify(tmp_ / "New.ini").inode, inode);
  EXPECT_EQ(Listing(tmp_.path()), std::vector<std::string>{"New.ini"});
}

TEST_F(FileSystemTest, ReplacementKeepsLinksAndOwner) {
  tmp_.Write("shared/iosys.ini", "shared");
  tmp_.Write("src.ini", "copied");
  ASSERT_EQ(mkdir((tmp_ / "init").c_str(), 0777), 0);
  // Writing through the link changes the file it points at, and the link stays a link: init still
  // lists one entry.
  ASSERT_EQ(symlink("../shared/iosys.ini", (tmp_ / "init/iosys.ini").c_str()), 0);
  ASSERT_TRUE(fs_.WriteFileAtomic(tmp_ / "init/IOSYS.INI", "written").ok());
  EXPECT_EQ(Read(tmp_ / "shared/iosys.ini"), "written");
  ASSERT_TRUE(fs_.CopyFile(tmp_ / "src.ini", tmp_ / "init/iosys.ini").ok());
  EXPECT_EQ(Read(tmp_ / "shared/iosys.ini"), "copied");
  EXPECT_EQ(Listing(tmp_ / "init"), std::vector<std::string>{"iosys.ini"});
  EXPECT_EQ(Listing(tmp_ / "shared"), std::vector<std::string>{"iosys.ini"});

  // Handing a file to another owner needs root, so the owner check is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
  // Arbitrary ids; the replacement must carry the same owner and group.
  ASSERT_EQ(chown((tmp_ / "shared/iosys.ini").c_str(), 4321, 4322), 0);
  ASSERT_TRUE(fs_.WriteFileAtomic(tmp_ / "shared/iosys.ini", "again").ok());
  struct stat st;
  ASSERT_EQ(stat((tmp_ / "shared/iosys.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

// A file with two names (a saved copy made of hard links): whatever the
// file system does to one name, the other keeps its bytes and its
// permissions. Writers that change a file in place give it a copy of its
// own first; the others replace it.
TEST_F(FileSystemTest, AChangeThroughOneNameNeverReachesAnother) {
  struct Case {
    const char* what;
    mode_t mode;  // of the file before
    std::function<Error(FileSystem&, const std::string& name)> change;
    const char* after;  // the name's bytes after the change
  };
  // Builds a change that opens the name exclusively and writes "in place"; in read-write mode
  // these 8 bytes cover "old byte" of "old bytes", leaving "in places".
  auto write_through = [](OpenMode mode) {
    return [mode](FileSystem& fs, const std::string& name) {
      std::FILE* stream = nullptr;
      Error opened = fs.OpenExclusive(name, mode, &stream);
      if (!opened.ok()) return opened;
      std::fputs("in place", stream);
      return fs.CloseExclusive(stream);
    };
  };
  const std::string source = tmp_ / "source.ini";
  const Case cases[] = {
      {"OpenExclusive, create or empty", 0644, write_through(OpenMode::kCreateOrEmpty),
       "in place"},
      {"OpenExclusive, read and write", 0644, write_through(OpenMode::kReadWrite),
       "in places"},
      {"SetAttributes read-only", 0644,
       [](FileSystem& fs, const std::string& name) {
         // Attribute changes leave the bytes as they were; the other name must still keep its own
         // mode.
         return fs.SetAttributes(name, kAttrReadOnly);
       },
       "old bytes"},
      {"SetAttributes writable", 0444,
       [](FileSystem& fs, const std::string& name) {
         return fs.SetAttributes(name, kAttrNormal);
       },
       "old bytes"},
      {"ClearReadOnlyAndCopy", 0444,
       [&source](FileSystem& fs, const std::string& name) {
         return fs.ClearReadOnlyAndCopy(source, name);
       },
       "new"},
      {"CopyFile", 0644,
       [&source](FileSystem& fs, const std::string& name) {
         return fs.CopyFile(source, name);
       },
       "new"},
      {"WriteFileAtomic", 0644,
       [](FileSystem& fs, const std::string& name) {
         return fs.WriteFileAtomic(name, "new");
       },
       "new"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own folder, so leftovers of one case never reach the next.
    const std::string folder = "case" + std::to_string(n++);
    tmp_.Write(folder + "/init/a.ini", "old bytes");
    // The source is rewritten each time, so every case copies from the same bytes.
    tmp_.Write("source.ini", "new");
    ASSERT_EQ(mkdir((tmp_ / (folder + "/saved")).c_str(), 0777), 0);
    const std::string name = tmp_ / (folder + "/init/a.ini");
    const std::string other = tmp_ / (folder + "/saved/a.ini");
    ASSERT_EQ(chmod(name.c_str(), c.mode), 0);
    // The hard link makes both names one file, which equal identities confirm before the change.
    ASSERT_TRUE(fs_.LinkFile(name, other).ok()) << c.what;
    ASSERT_EQ(fs_.Identify(name), fs_.Identify(other)) << c.what;

    EXPECT_TRUE(c.change(fs_, name).ok()) << c.what;
    EXPECT_EQ(Read(name), c.after) << c.what;
    EXPECT_EQ(Read(other), "old bytes") << c.what;
    struct stat st;
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
    // A link count of 1 proves the change separated the two names instead of writing through both.
    EXPECT_EQ(st.st_nlink, 1u) << c.what;
    // Nothing of the replacement is left beside it.
    EXPECT_EQ(Listing(tmp_ / (folder + "/init")), std::vector<std::string>{"a.ini"})
        << c.what;
  }
}

TEST_F(FileSystemTest, ReplaceFileWithPutsTheWholeFileInPlace) {
  tmp_.Write("r.json.partial", "new");
  tmp_.Write("r.json", "old");
  // The listing fills the cache; the rename must keep it true, and "R.JSON" must still land on the
  // existing "r.json".
  ASSERT_EQ(Listing(tmp_.path()).size(), 2u);  // cached: the rename keeps it true
  ASSERT_TRUE(fs_.ReplaceFileWith(tmp_ / "r.json.partial", tmp_ / "R.JSON").ok());
  EXPECT_EQ(Read(tmp_ / "r.json"), "new");
  EXPECT_EQ(Listing(tmp_.path()), std::vector<std::string>{"r.json"});
  tmp_.Write("s.partial", "made");
  // A missing target is simply created by the rename.
  ASSERT_TRUE(fs_.ReplaceFileWith(tmp_ / "s.partial", tmp_ / "s.json").ok());
  EXPECT_EQ(Read(tmp_ / "s.json"), "made");
  // A folder at either name: refused, both as they were.
  tmp_.Write("folder.json/inside.txt", "x");
  tmp_.Write("t.partial", "t");
  // A folder as target is refused and the source stays; a folder as source is refused as well.
  EXPECT_FALSE(fs_.ReplaceFileWith(tmp_ / "t.partial", tmp_ / "folder.json").ok());
  EXPECT_EQ(Read(tmp_ / "t.partial"), "t");
  EXPECT_EQ(Read(tmp_ / "folder.json/inside.txt"), "x");
  EXPECT_FALSE(fs_.ReplaceFileWith(tmp_ / "folder.json", tmp_ / "t.partial").ok());
  EXPECT_EQ(Read(tmp_ / "t.partial"), "t");
}

// A whole tree goes at once: read-only files and folders in folders too;
// a link inside goes itself, and what it points at stays. Only a folder
// is taken: a link to one, a file or nothing is refused untouched.
TEST_F(FileSystemTest, RemoveFolderAndContentsNeverFollowsALink) {
  tmp_.Write("outside/keep.ini", "kept");
  tmp_.Write("Tree/a.ini", "a");
  tmp_.Write("Tree/Sub/Deeper/b.ini", "b");
  tmp_.Write("Tree/Sub/c.ini", "c");
  ASSERT_EQ(chmod((tmp_ / "Tree/Sub/c.ini").c_str(), 0444), 0);
  ASSERT_EQ(mkdir((tmp_ / "Tree/Empty").c_str(), 0777), 0);
  // An absolute link to a folder outside the tree, and below a link to a file outside it: removal
  // must take the links only.
  ASSERT_EQ(symlink((tmp_ / "outside").c_str(), (tmp_ / "Tree/Sub/to_folder").c_str()), 0);
  ASSERT_EQ(symlink((tmp_ / "outside/keep.ini").c_str(),
                    (tmp_ / "Tree/to_file").c_str()), 0);
  ASSERT_EQ(symlink("Tree", (tmp_ / "link_to_tree").c_str()), 0);
  // Four entries: a.ini, Sub, Empty and to_file, listed through "TREE" so the cache holds another
  // spelling.
  ASSERT_EQ(Listing(tmp_ / "TREE").size(), 4u);  // cached, spelled otherwise

  // A link to the tree, a file and a missing name are each refused, and the tree is untouched.
  EXPECT_FALSE(fs_.RemoveFolderAndContents(tmp_ / "link_to_tree").ok());
  EXPECT_FALSE(fs_.RemoveFolderAndContents(tmp_ / "Tree/a.ini").ok());
  EXPECT_FALSE(fs_.RemoveFolderAndContents(tmp_ / "missing").ok());
  EXPECT_EQ(Read(tmp_ / "Tree/Sub/Deeper/b.ini"), "b");

  // The lower-case spelling removes the whole tree, the read-only file and the empty folder
  // included.
  ASSERT_TRUE(fs_.RemoveFolderAndContents(tmp_ / "tree").ok());
  EXPECT_EQ(fs_.GetAttributes(tmp_ / "Tree"), kInvalidAttributes);
  EXPECT_EQ(fs_.GetAttributes(tmp_ / "TREE/a.ini"), kInvalidAttributes);
  EXPECT_EQ(Read(tmp_ / "outside/keep.ini"), "kept");
  EXPECT_EQ(Listing(tmp_ / "outside"), std::vector<std::string>{"keep.ini"});
}

TEST_F(FileSystemTest, LinkFileRefusesWhatItCannotLink) {
  tmp_.Write("a.ini", "a");
  tmp_.Write("b.ini", "b");
  ASSERT_EQ(mkdir((tmp_ / "folder").c_str(), 0777), 0);
  // An existing target is refused and keeps its bytes.
  EXPECT_FALSE(fs_.LinkFile(tmp_ / "a.ini", tmp_ / "b.ini").ok());  // exists
  EXPECT_EQ(Read(tmp_ / "b.ini"), "b");
  EXPECT_TRUE(fs_.LinkFile(tmp_ / "missing.ini", tmp_ / "c.ini").IsNotFound());
  EXPECT_EQ(fs_.LinkFile(tmp_ / "folder", tmp_ / "d").cause(),
            Error::kNotRegularFile);
}

TEST_F(FileSystemTest, WriteFileAtomicFailures) {
  tmp_.Write("ro/file.ini", "kept");
  ASSERT_EQ(chmod((tmp_ / "ro/file.ini").c_str(), 0444), 0);
  // A read-only file is refused and keeps its bytes; a missing folder and a folder as target fail
  // too.
  EXPECT_FALSE(fs_.WriteFileAtomic(tmp_ / "ro/file.ini", "lost").ok());
  EXPECT_EQ(Read(tmp_ / "ro/file.ini"), "kept");
  EXPECT_FALSE(fs_.WriteFileAtomic(tmp_ / "missing/x.ini", "x").ok());
  EXPECT_FALSE(fs_.WriteFileAtomic(tmp_ / "ro", "x").ok());
  // With the folder at 0555 no file can be made in it; 0755 is restored before the listing, which
  // shows no temporary file left behind.
  ASSERT_EQ(chmod((tmp_ / "ro").c_str(), 0555), 0);
  EXPECT_FALSE(fs_.WriteFileAtomic(tmp_ / "ro/other.ini", "x").ok());
  ASSERT_EQ(chmod((tmp_ / "ro").c_str(), 0755), 0);
  EXPECT_EQ(Listing(tmp_ / "ro"), std::vector<std::string>{"file.ini"});
}

TEST_F(FileSystemTest, CanWrite) {
  tmp_.Write("rw.ini", "");
  tmp_.Write("ro.ini", "");
  tmp_.Write("rodir/x.ini", "");
  ASSERT_EQ(chmod((tmp_ / "ro.ini").c_str(), 0444), 0);
  ASSERT_EQ(chmod((tmp_ / "rodir").c_str(), 0555), 0);
  struct Case {
    const char* path;
    bool can;
  } cases[] = {
      {"rw.ini", true},       {"RW.INI", true},        {"new.ini", true},
      {"ro.ini", false},      {"rodir/x.ini", false},  {"rodir/new.ini", false},
      {"missing/x", false},   {"rw.ini/x", false},     {"rodir", false},
      {"new/", false},
  };
  // An empty path can never be written; the cases below cover read-only files and folders, a path
  // through a file and a trailing separator.
  EXPECT_FALSE(fs_.CanWrite(""));
  for (const Case& c : cases) {
    EXPECT_EQ(fs_.CanWrite(tmp_ / c.path), c.can) << c.path;
  }
}

TEST_F(FileSystemTest, IdentifyTellsVersionsApart) {
  EXPECT_FALSE(fs_.Identify(tmp_ / "f").exists);
  tmp_.Write("f", "one");
  FileIdentity first = fs_.Identify(tmp_ / "F");
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 3u);
  // Both versions are 3 bytes long, so only the other fields can tell them apart, while the same
  // version read twice compares equal.
  ASSERT_TRUE(fs_.WriteFileAtomic(tmp_ / "f", "two").ok());
  FileIdentity second = fs_.Identify(tmp_ / "f");
  EXPECT_EQ(second.size, 3u);
  EXPECT_NE(first, second);
  EXPECT_EQ(second, fs_.Identify(tmp_ / "f"));
}

// Fails every copy; everything else reaches the host.
class NoCopies : public FileSystemWrapper {
 public:
  // Wraps the host file system, so calls not overridden go through to it.
  NoCopies() : FileSystemWrapper(HostFileSystem()) {}
  // Every copy fails with kHardIo naming the target, and nothing is copied.
  Error CopyFile(const std::string&, const std::string& to) override {
    return Error(Error::kHardIo, to);
  }
};

TEST_F(FileSystemTest, ScopedFileSystemReachesCallersThroughFs) {
  tmp_.Write("a", "x");
  EXPECT_EQ(&Fs(), &HostFileSystem());
  {
    NoCopies no_copies;
    ScopedFileSystem scope(no_copies);
    EXPECT_EQ(&Fs(), &no_copies);
    EXPECT_FALSE(Fs().CopyFile(tmp_ / "a", tmp_ / "b").ok());
    // A call NoCopies does not override still reaches the host.
    EXPECT_EQ(Fs().GetAttributes(tmp_ / "a"), kAttrNormal);
  }
  // Leaving the scope puts the host back, and copies work again.
  EXPECT_EQ(&Fs(), &HostFileSystem());
  EXPECT_TRUE(Fs().CopyFile(tmp_ / "a", tmp_ / "b").ok());
}

TEST_F(FileSystemTest, FaultFileSystemFailsTheChosenCalls) {
  tmp_.Write("a.ini", "x");
  testing::FaultFileSystem faults;
  // The patterns match whatever the case: "\\HW_INF.INI" catches "\\hw_inf.ini", "\\sub" catches
  // "\\Sub" but not "/sub", and "iosys" catches "IOSYS.INI".
  faults.FailCopyTo("\\HW_INF.INI");
  faults.FailCreateFolder("\\sub");
  faults.FailWrite("iosys");
  ScopedFileSystem scope(faults);
  EXPECT_FALSE(Fs().CopyFile(tmp_ / "a.ini", tmp_.path() + "\\hw_inf.ini").ok());
  EXPECT_TRUE(Fs().CopyFile(tmp_ / "a.ini", tmp_.path() + "\\serial.ini").ok());
  EXPECT_FALSE(Fs().CreateFolder(tmp_.path() + "\\Sub").ok());
  EXPECT_TRUE(Fs().CreateFolder(tmp_.path() + "/sub").ok());
  EXPECT_FALSE(Fs().WriteFileAtomic(tmp_ / "IOSYS.INI", "x").ok());
  // failed() records each refused path text as it was given, in call order.
  EXPECT_EQ(faults.failed(),
            (std::vector<std::string>{tmp_.path() + "\\hw_inf.ini",
                                      tmp_.path() + "\\Sub", tmp_ / "IOSYS.INI"}));
  // Only the calls that were let through left anything: serial.ini and sub.
  EXPECT_EQ(Listing(tmp_.path()),
            (std::vector<std::string>{"a.ini", "serial.ini", "sub/"}));
}

}  // namespace
}  // namespace platform
