/*
 * Runs the overlay over the host file system in a temporary folder. Each fixture writes a small
 * tree and snapshots the disk, and its destructor compares the disk with that snapshot after every
 * test, so any call that writes through fails the test that made it. The tests check that overlay
 * writes show in reads, listings, attributes and identities, and that refusals carry the causes
 * the disk would give. They also cover folders the overlay makes later, ClearReadOnlyAndCopy,
 * exclusive streams and copies from several threads.
 */
#include "platform/overlay_file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/path_map.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Names, bytes and modification times of everything below `root`.
std::map<std::string, std::string> DiskState(const std::string& root) {
  // Keys are full paths, so comparing two snapshots catches entries added or removed as well as
  // ones changed.
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string facts = std::to_string(
        fs::last_write_time(entry.path()).time_since_epoch().count());
    // Permissions are part of the facts, so a SetAttributes that reached the disk shows as a
    // difference.
    facts += " " + std::to_string(static_cast<int>(fs::status(entry.path()).permissions()));
    if (entry.is_regular_file()) {
      std::string data;
      // Read through the host, not the overlay, so the snapshot is what is really on the disk.
      HostFileSystem().ReadFile(entry.path().string(), &data);
      facts += " " + data;
    }
    state[entry.path().string()] = facts;
  }
  return state;
}

class OverlayTest : public ::testing::Test {
 protected:
  OverlayTest() {
    ForgetPathCache();
    tmp_.Write("init/a.ini", "[A]\r\nX=1\r\n");
    tmp_.Write("init/sub/b.dat", "bbb");
    tmp_.Write("init/locked.ini", "locked");
    // A read-only file on the disk, which the overlay must report as kAttrReadOnly and refuse to
    // overwrite until its own attributes say otherwise.
    fs::permissions(tmp_ / "init/locked.ini", fs::perms(0444));
    // Taken after setup; a test that adds disk files itself takes it again.
    disk_ = DiskState(tmp_.path());
  }
  ~OverlayTest() override {
    // Runs after the test body, so every test also checks that nothing reached the disk.
    EXPECT_EQ(DiskState(tmp_.path()), disk_) << "the overlay wrote to the disk";
  }
  std::string P(const std::string& relative) const { return tmp_ / relative; }
  std::string Read(const std::string& relative) {
    std::string data;
    EXPECT_TRUE(overlay_.ReadFile(P(relative), &data).ok()) << relative;
    return data;
  }
  std::vector<std::string> List(const std::string& relative) {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(overlay_.ListFolder(P(relative), &entries).ok()) << relative;
    std::vector<std::string> names;
    // Folders get a trailing slash, so the comparison checks each entry's kind as well as its
    // name.
    for (const DirEntry& e : entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
    return names;
  }

  testing::TempDir tmp_;
  std::map<std::string, std::string> disk_;
  OverlayFileSystem overlay_{HostFileSystem()};
};

TEST_F(OverlayTest, WritesAreSeenByReadsListingsAndAttributesButNotTheDisk) {
  FileIdentity old_id = overlay_.Identify(P("init/a.ini"));
  // Written as A.INI and read back as a.ini: both spellings must reach the same entry.
  ASSERT_TRUE(overlay_.WriteFileAtomic(P("init/A.INI"), "[A]\r\nX=2\r\n").ok());
  EXPECT_EQ(Read("init/a.ini"), "[A]\r\nX=2\r\n");
  FileIdentity new_id = overlay_.Identify(P("init/a.ini"));
  EXPECT_TRUE(new_id.exists);
  EXPECT_NE(new_id, old_id);  // a cached document of the file goes stale

  ASSERT_TRUE(overlay_.CreateFolder(P("init/user")).ok());
  ASSERT_TRUE(overlay_.CopyFile(P("init/sub/b.dat"), P("init/USER/Tools.ini")).ok());
  // Copies a file that exists only in the overlay, so the second copy must follow the first back
  // to b.dat's bytes (3 bytes, hence size 3).
  ASSERT_TRUE(overlay_.CopyFile(P("init/user/tools.ini"), P("init/user/c.dat")).ok());
  EXPECT_EQ(Read("init/user/C.DAT"), "bbb");
  EXPECT_EQ(overlay_.Identify(P("init/user/c.dat")).size, 3u);
  ASSERT_TRUE(overlay_.WriteFileAtomic(P("init/new.ini"), "n").ok());
  // Merges base entries (a.ini, locked.ini, sub) with overlay entries (new.ini, user) into one
  // list.
  EXPECT_EQ(List("init"), (std::vector<std::string>{"a.ini", "locked.ini",
                                                    "new.ini", "sub/", "user/"}));
  // Tools.ini keeps the spelling it was first given, and it sorts after c.dat without regard to
  // case, although 'T' comes before 'c' in byte order.
  EXPECT_EQ(List("init/user"), (std::vector<std::string>{"c.dat", "Tools.ini"}));

  EXPECT_EQ(overlay_.GetAttributes(P("init/locked.ini")), kAttrReadOnly);
  EXPECT_FALSE(overlay_.WriteFileAtomic(P("init/locked.ini"), "x").ok());
  // Clears the bit in the overlay only; the destructor checks that the disk still holds 0444.
  ASSERT_TRUE(overlay_.SetAttributes(P("init/locked.ini"), kAttrNormal).ok());
  EXPECT_EQ(overlay_.GetAttributes(P("init/locked.ini")), kAttrNormal);
  EXPECT_EQ(Read("init/locked.ini"), "locked");
  EXPECT_TRUE(overlay_.WriteFileAtomic(P("init/locked.ini"), "x").ok());
  EXPECT_EQ(overlay_.GetAttributes(P("init/user")), kAttrDirectory);
}

TEST_F(OverlayTest, RefusesWhatTheDiskWouldRefuse) {
  struct Case {
    const char* call;
    Error error;
    Error::Cause cause;
  } cases[] = {
      {"copy over read-only",
       overlay_.CopyFile(P("init/a.ini"), P("init/locked.ini")),
       Error::kAccessDenied},
      {"copy over folder", overlay_.CopyFile(P("init/a.ini"), P("init/sub")),
       Error::kAccessDenied},
      {"copy of nothing", overlay_.CopyFile(P("init/missing"), P("init/x")),
       Error::kNotFound},
      {"copy into nothing", overlay_.CopyFile(P("init/a.ini"), P("init/no/x")),
       Error::kNotFound},
      {"copy onto itself", overlay_.CopyFile(P("init/a.ini"), P("init/A.ini")),
       Error::kSameFile},
      {"folder over folder", overlay_.CreateFolder(P("init/sub")),
       Error::kAlreadyExists},
      {"folder in nothing", overlay_.CreateFolder(P("init/no/deeper")),
       Error::kNotFound},
      {"write in nothing", overlay_.WriteFileAtomic(P("init/no/x.ini"), "x"),
       Error::kNotFound},
      {"write over read-only",
       overlay_.WriteFileAtomic(P("init/locked.ini"), "x"),
       Error::kAccessDenied},
      {"rename", overlay_.RenameFolder(P("init/sub"), P("init/sub2")),
       Error::kAccessDenied},
      {"remove file", overlay_.RemoveFile(P("init/a.ini")),
       Error::kAccessDenied},
      {"remove folder", overlay_.RemoveFolder(P("init/sub")),
       Error::kAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.cause(), c.cause) << c.call;
  EXPECT_FALSE(overlay_.CanWrite(P("init/sub")));
  EXPECT_FALSE(overlay_.CanWrite(P("init/locked.ini")));
  // A missing file in an existing folder counts as writable, because a new entry may go there.
  EXPECT_TRUE(overlay_.CanWrite(P("init/fresh.ini")));
  std::string data;
  EXPECT_TRUE(overlay_.ReadFile(P("init/missing"), &data).IsNotFound());
}

TEST_F(OverlayTest, AFolderRefusedOnceTakesFilesOnceTheOverlayMadeIt) {
  // The failed copy may leave the base's answer for init/later remembered; once CreateFolder has
  // run, the overlay's own folder must decide instead.
  EXPECT_TRUE(
      overlay_.CopyFile(P("init/a.ini"), P("init/later/x")).IsNotFound());
  EXPECT_FALSE(overlay_.CanWrite(P("init/later/y")));
  ASSERT_TRUE(overlay_.CreateFolder(P("init/later")).ok());
  EXPECT_TRUE(overlay_.CopyFile(P("init/a.ini"), P("init/later/x")).ok());
  EXPECT_TRUE(overlay_.CanWrite(P("init/later/y")));
  EXPECT_EQ(List("init/later"), std::vector<std::string>{"x"});
}

TEST_F(OverlayTest, ClearReadOnlyAndCopyClearsBothBitsInTheOverlayOnly) {
  tmp_.Write("old/ro.ini", "old bytes");
  fs::permissions(tmp_ / "old/ro.ini", fs::perms(0444));
  // The test added files to the disk itself, so the snapshot is taken again.
  disk_ = DiskState(tmp_.path());
  FileIdentity source = overlay_.Identify(P("old/ro.ini"));
  ASSERT_TRUE(overlay_.ClearReadOnlyAndCopy(P("old/ro.ini"), P("init/locked.ini")).ok());
  EXPECT_EQ(overlay_.GetAttributes(P("old/ro.ini")), kAttrNormal);
  EXPECT_EQ(overlay_.GetAttributes(P("init/locked.ini")), kAttrNormal);
  EXPECT_EQ(Read("init/locked.ini"), "old bytes");
  FileIdentity copy = overlay_.Identify(P("init/locked.ini"));
  EXPECT_EQ(copy.size, source.size);
  // The copy holds no bytes of its own, so its size and time are the source file's.
  EXPECT_EQ(copy.mtime_ns, source.mtime_ns);  // as a copy keeps its source's time
  // A plain copy of a read-only file keeps the bit, as on Windows.
  fs::permissions(tmp_ / "old/ro.ini", fs::perms(0644));
  tmp_.Write("old/ro2.ini", "2");
  fs::permissions(tmp_ / "old/ro2.ini", fs::perms(0444));
  disk_ = DiskState(tmp_.path());
  ASSERT_TRUE(overlay_.CopyFile(P("old/ro2.ini"), P("init/ro2.ini")).ok());
  EXPECT_EQ(overlay_.GetAttributes(P("init/ro2.ini")), kAttrReadOnly);
}

TEST_F(OverlayTest, ExclusiveOpensHoldTheFileUntilClosed) {
  tmp_.Write("log/run.log", "earlier run");
  disk_ = DiskState(tmp_.path());
  std::FILE* held = nullptr;
  ASSERT_TRUE(
      overlay_.OpenExclusive(P("log/RUN.LOG"), OpenMode::kCreateOrEmpty, &held)
          .ok());
  ASSERT_NE(held, nullptr);
  // kCreateOrEmpty empties the file at the open, and ReadFile already sees that before the stream
  // closes.
  EXPECT_EQ(Read("log/run.log"), "");  // emptied at the open
  // The driver's open of the same run log fails while the reporter holds it.
  std::FILE* other = stdin;
  EXPECT_EQ(overlay_.OpenExclusive(P("log/run.log"), OpenMode::kCreateOrEmpty,
                                   &other).cause(),
            Error::kSharingViolation);
  EXPECT_EQ(other, nullptr);
  std::fputs("report text", held);
  EXPECT_TRUE(overlay_.CloseExclusive(held).ok());
  EXPECT_EQ(Read("log/run.log"), "report text");

  std::FILE* read = nullptr;
  ASSERT_TRUE(
      overlay_.OpenExclusive(P("log/run.log"), OpenMode::kRead, &read).ok());
  char buffer[32] = {};
  // 11 is the length of "report text", the bytes committed at the close above.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, read), 11u);
  EXPECT_TRUE(overlay_.CloseExclusive(read).ok());

  EXPECT_EQ(overlay_.OpenExclusive(P("init/locked.ini"), OpenMode::kReadWrite,
                                   &other).cause(),
            Error::kAccessDenied);
  // kReadWrite does not create a missing file.
  EXPECT_EQ(overlay_.OpenExclusive(P("init/none.ini"), OpenMode::kReadWrite,
                                   &other).cause(),
            Error::kNotFound);
  EXPECT_EQ(other, nullptr);
}

TEST_F(OverlayTest, CopiesFromSeveralThreadsAllLand) {
  ASSERT_TRUE(overlay_.CreateFolder(P("init/many")).ok());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        std::string name = "init/many/f" + std::to_string(t) + "_" + std::to_string(i);
        EXPECT_TRUE(overlay_.CopyFile(P("init/a.ini"), P(name)).ok());
        EXPECT_TRUE(overlay_.WriteFileAtomic(P(name + ".w"), name).ok());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 4 threads times 50 rounds times 2 files each (a copy and a .w write) gives 400 entries.
  EXPECT_EQ(List("init/many").size(), 400u);
  EXPECT_EQ(Read("init/many/f3_49.w"), "init/many/f3_49");
}

}  // namespace
}  // namespace platform
