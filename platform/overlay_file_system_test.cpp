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
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string facts = std::to_string(
        fs::last_write_time(entry.path()).time_since_epoch().count());
    facts += " " + std::to_string(static_cast<int>(fs::status(entry.path()).permissions()));
    if (entry.is_regular_file()) {
      std::string data;
      int error = 0;
      HostFileSystem().ReadFile(entry.path().string(), &data, &error);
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
    fs::permissions(tmp_ / "init/locked.ini", fs::perms(0444));
    disk_ = DiskState(tmp_.path());
  }
  ~OverlayTest() override {
    EXPECT_EQ(DiskState(tmp_.path()), disk_) << "the overlay wrote to the disk";
  }
  std::string P(const std::string& relative) const { return tmp_ / relative; }
  std::string Read(const std::string& relative) {
    std::string data;
    int error = 0;
    EXPECT_TRUE(overlay_.ReadFile(P(relative), &data, &error)) << relative;
    return data;
  }
  std::vector<std::string> List(const std::string& relative) {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(overlay_.ListFolder(P(relative), &entries)) << relative;
    std::vector<std::string> names;
    for (const DirEntry& e : entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
    return names;
  }

  testing::TempDir tmp_;
  int error_ = 0;
  std::map<std::string, std::string> disk_;
  OverlayFileSystem overlay_{HostFileSystem()};
};

TEST_F(OverlayTest, WritesAreSeenByReadsListingsAndAttributesButNotTheDisk) {
  FileIdentity old_id = overlay_.Identify(P("init/a.ini"));
  ASSERT_TRUE(overlay_.WriteFileAtomic(P("init/A.INI"), "[A]\r\nX=2\r\n"));
  EXPECT_EQ(Read("init/a.ini"), "[A]\r\nX=2\r\n");
  FileIdentity new_id = overlay_.Identify(P("init/a.ini"));
  EXPECT_TRUE(new_id.exists);
  EXPECT_NE(new_id, old_id);  // a cached document of the file goes stale

  ASSERT_TRUE(overlay_.CreateFolder(P("init/user")));
  ASSERT_TRUE(overlay_.CopyFile(P("init/sub/b.dat"), P("init/USER/Tools.ini"), &error_));
  ASSERT_TRUE(overlay_.CopyFile(P("init/user/tools.ini"), P("init/user/c.dat"), &error_));
  EXPECT_EQ(Read("init/user/C.DAT"), "bbb");
  EXPECT_EQ(overlay_.Identify(P("init/user/c.dat")).size, 3u);
  ASSERT_TRUE(overlay_.WriteFileAtomic(P("init/new.ini"), "n"));
  EXPECT_EQ(List("init"), (std::vector<std::string>{"a.ini", "locked.ini",
                                                    "new.ini", "sub/", "user/"}));
  EXPECT_EQ(List("init/user"), (std::vector<std::string>{"c.dat", "Tools.ini"}));

  EXPECT_EQ(overlay_.GetAttributes(P("init/locked.ini")), kAttrReadOnly);
  EXPECT_FALSE(overlay_.WriteFileAtomic(P("init/locked.ini"), "x"));
  ASSERT_TRUE(overlay_.SetAttributes(P("init/locked.ini"), kAttrNormal));
  EXPECT_EQ(overlay_.GetAttributes(P("init/locked.ini")), kAttrNormal);
  EXPECT_EQ(Read("init/locked.ini"), "locked");
  EXPECT_TRUE(overlay_.WriteFileAtomic(P("init/locked.ini"), "x"));
  EXPECT_EQ(overlay_.GetAttributes(P("init/user")), kAttrDirectory);
}

TEST_F(OverlayTest, RefusesWhatTheDiskWouldRefuse) {
  EXPECT_FALSE(overlay_.CopyFile(P("init/a.ini"), P("init/locked.ini"), &error_));
  EXPECT_FALSE(overlay_.CopyFile(P("init/a.ini"), P("init/sub"), &error_));
  EXPECT_FALSE(overlay_.CopyFile(P("init/missing"), P("init/x"), &error_));
  EXPECT_FALSE(overlay_.CopyFile(P("init/a.ini"), P("init/no/x"), &error_));
  EXPECT_FALSE(overlay_.CopyFile(P("init/a.ini"), P("init/A.ini"), &error_));
  EXPECT_FALSE(overlay_.CreateFolder(P("init/sub")));
  EXPECT_FALSE(overlay_.CreateFolder(P("init/no/deeper")));
  EXPECT_FALSE(overlay_.WriteFileAtomic(P("init/no/x.ini"), "x"));
  EXPECT_FALSE(overlay_.CanWrite(P("init/sub")));
  EXPECT_FALSE(overlay_.CanWrite(P("init/locked.ini")));
  EXPECT_TRUE(overlay_.CanWrite(P("init/fresh.ini")));
  EXPECT_FALSE(overlay_.RenameFolder(P("init/sub"), P("init/sub2")));
  EXPECT_FALSE(overlay_.RemoveFile(P("init/a.ini")));
  EXPECT_FALSE(overlay_.RemoveFolder(P("init/sub")));
  std::string data;
  int error = 0;
  EXPECT_FALSE(overlay_.ReadFile(P("init/missing"), &data, &error));
  EXPECT_TRUE(IsNotFoundError(error));
}

TEST_F(OverlayTest, AFolderRefusedOnceTakesFilesOnceTheOverlayMadeIt) {
  EXPECT_FALSE(overlay_.CopyFile(P("init/a.ini"), P("init/later/x"), &error_));
  EXPECT_TRUE(IsNotFoundError(error_));
  EXPECT_FALSE(overlay_.CanWrite(P("init/later/y")));
  ASSERT_TRUE(overlay_.CreateFolder(P("init/later")));
  EXPECT_TRUE(overlay_.CopyFile(P("init/a.ini"), P("init/later/x"), &error_));
  EXPECT_TRUE(overlay_.CanWrite(P("init/later/y")));
  EXPECT_EQ(List("init/later"), std::vector<std::string>{"x"});
}

TEST_F(OverlayTest, ClearReadOnlyAndCopyClearsBothBitsInTheOverlayOnly) {
  tmp_.Write("old/ro.ini", "old bytes");
  fs::permissions(tmp_ / "old/ro.ini", fs::perms(0444));
  disk_ = DiskState(tmp_.path());
  FileIdentity source = overlay_.Identify(P("old/ro.ini"));
  ASSERT_TRUE(overlay_.ClearReadOnlyAndCopy(P("old/ro.ini"), P("init/locked.ini"), &error_));
  EXPECT_EQ(overlay_.GetAttributes(P("old/ro.ini")), kAttrNormal);
  EXPECT_EQ(overlay_.GetAttributes(P("init/locked.ini")), kAttrNormal);
  EXPECT_EQ(Read("init/locked.ini"), "old bytes");
  FileIdentity copy = overlay_.Identify(P("init/locked.ini"));
  EXPECT_EQ(copy.size, source.size);
  EXPECT_EQ(copy.mtime_ns, source.mtime_ns);  // as a copy keeps its source's time
  // A plain copy of a read-only file keeps the bit, as on Windows.
  fs::permissions(tmp_ / "old/ro.ini", fs::perms(0644));
  tmp_.Write("old/ro2.ini", "2");
  fs::permissions(tmp_ / "old/ro2.ini", fs::perms(0444));
  disk_ = DiskState(tmp_.path());
  ASSERT_TRUE(overlay_.CopyFile(P("old/ro2.ini"), P("init/ro2.ini"), &error_));
  EXPECT_EQ(overlay_.GetAttributes(P("init/ro2.ini")), kAttrReadOnly);
}

TEST_F(OverlayTest, ExclusiveOpensHoldTheFileUntilClosed) {
  tmp_.Write("log/run.log", "earlier run");
  disk_ = DiskState(tmp_.path());
  int error = 0;
  std::FILE* held = overlay_.OpenExclusive(P("log/RUN.LOG"),
                                           OpenMode::kCreateOrEmpty, &error);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Read("log/run.log"), "");  // emptied at the open
  // The driver's open of the same run log fails while the reporter holds it.
  EXPECT_EQ(overlay_.OpenExclusive(P("log/run.log"), OpenMode::kCreateOrEmpty,
                                   &error),
            nullptr);
  EXPECT_EQ(FileErrorCause(error), 11);  // sharing violation
  std::fputs("report text", held);
  EXPECT_EQ(overlay_.CloseExclusive(held), 0);
  EXPECT_EQ(Read("log/run.log"), "report text");

  std::FILE* read = overlay_.OpenExclusive(P("log/run.log"), OpenMode::kRead, &error);
  ASSERT_NE(read, nullptr);
  char buffer[32] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, read), 11u);
  EXPECT_EQ(overlay_.CloseExclusive(read), 0);

  EXPECT_EQ(overlay_.OpenExclusive(P("init/locked.ini"), OpenMode::kReadWrite, &error),
            nullptr);
  EXPECT_EQ(FileErrorCause(error), 5);  // access denied
  EXPECT_EQ(overlay_.OpenExclusive(P("init/none.ini"), OpenMode::kReadWrite, &error),
            nullptr);
  EXPECT_EQ(FileErrorCause(error), 2);  // not found
}

TEST_F(OverlayTest, CopiesFromSeveralThreadsAllLand) {
  ASSERT_TRUE(overlay_.CreateFolder(P("init/many")));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        std::string name = "init/many/f" + std::to_string(t) + "_" + std::to_string(i);
        int error = 0;
        EXPECT_TRUE(overlay_.CopyFile(P("init/a.ini"), P(name), &error));
        EXPECT_TRUE(overlay_.WriteFileAtomic(P(name + ".w"), name));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(List("init/many").size(), 400u);
  EXPECT_EQ(Read("init/many/f3_49.w"), "init/many/f3_49");
}

}  // namespace
}  // namespace platform
