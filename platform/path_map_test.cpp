#include "platform/path_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

// Sets an environment variable for one scope, restoring it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetPathCache();
    tmp_.Write("Init/Hw_Inf.ini", "");
    tmp_.Write("Init/Sub Dir/io_inf.ini", "");
    // Names that differ only in case: possible on Linux.
    tmp_.Write("many/abc", "");
    tmp_.Write("many/Abc", "");
    tmp_.Write("many/ABC", "");
  }
  void TearDown() override { ForgetPathCache(); }

  testing::TempDir tmp_;
  ScopedEnv no_drive_c_{"INILIFTER_DRIVE_C", nullptr};
  ScopedEnv no_drive_d_{"INILIFTER_DRIVE_D", nullptr};
};

TEST_F(HostPathTest, MapsSeparatorsAndResolvesCase) {
  const std::string t = tmp_.path();
  struct Case {
    std::string text;
    std::string host;
  } cases[] = {
      {t + "\\Init\\Hw_Inf.ini", t + "/Init/Hw_Inf.ini"},
      {t + "/Init/Hw_Inf.ini", t + "/Init/Hw_Inf.ini"},
      {t + "\\\\INIT//\\hw_inf.INI", t + "/Init/Hw_Inf.ini"},
      {t + "\\init\\", t + "/Init/"},
      {t + "\\init\\\\\\", t + "/Init/"},
      {t + "\\INIT\\sub dir\\IO_INF.INI", t + "/Init/Sub Dir/io_inf.ini"},
      // The exact spelling wins; else the match that sorts first in bytes.
      {t + "\\many\\abc", t + "/many/abc"},
      {t + "\\many\\Abc", t + "/many/Abc"},
      {t + "\\many\\aBC", t + "/many/ABC"},
      // What does not exist keeps the spelling given, and so does all after.
      {t + "\\INIT\\New\\hw_inf.ini", t + "/Init/New/hw_inf.ini"},
      {t + "\\INIT\\NEW.INI", t + "/Init/NEW.INI"},
      {t + "\\Missing\\Init\\", t + "/Missing/Init/"},
      // A file cannot have children.
      {t + "\\init\\hw_inf.ini\\x", t + "/Init/Hw_Inf.ini/x"},
      {"\\", "/"},
      {"", ""},
      {t + std::string("\\Init\0\\x", 9), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPath(c.text), c.host) << c.text;
  }
}

TEST_F(HostPathTest, LeadingSeparatorStartsAtRoot) {
  // tmp_ is absolute; give it in the Windows form, all backslashes.
  std::string t = tmp_.path();
  std::string text = t;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(HostPath(text + "\\INIT"), t + "/Init");
}

TEST_F(HostPathTest, RelativeTextsStartAtTheWorkingDirectory) {
  char* old = getcwd(nullptr, 0);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
  EXPECT_EQ(HostPath("init\\HW_INF.INI"), "Init/Hw_Inf.ini");
  EXPECT_EQ(HostPath("init"), "Init");
  EXPECT_EQ(HostPath("new.ini"), "new.ini");
  EXPECT_EQ(HostPath(".\\init\\"), "Init/");
  EXPECT_EQ(HostPath("."), ".");
  EXPECT_EQ(HostPath("init\\..\\new.ini"), "new.ini");
  EXPECT_EQ(HostPath("..\\x\\..\\..\\y"), "../../y");
  EXPECT_EQ(chdir(old), 0);
  free(old);
}

TEST_F(HostPathTest, DriveFromEnvironment) {
  ScopedEnv drive("INILIFTER_DRIVE_D", (tmp_.path() + "/").c_str());
  const std::string t = tmp_.path();
  EXPECT_EQ(HostPath("d:\\INIT\\hw_inf.ini"), t + "/Init/Hw_Inf.ini");
  EXPECT_EQ(HostPath("D:/init/"), t + "/Init/");
  EXPECT_EQ(HostPath("d:init"), t + "/Init");
  EXPECT_EQ(HostPath("d:"), t);
  EXPECT_EQ(HostPath("D:\\"), t + "/");
}

// As on Windows, ".." stops at the drive's root: a text never leaves the
// folder that stands for its drive.
TEST_F(HostPathTest, DotDotStopsAtTheDriveRoot) {
  ScopedEnv drive("INILIFTER_DRIVE_D", (tmp_ / "d").c_str());
  tmp_.Write("d/Init/hw_inf.ini", "");
  const std::string d = tmp_ / "d";
  struct Case {
    const char* text;
    std::string host;
  } cases[] = {
      {"d:\\..", d},
      {"d:\\..\\..\\init\\", d + "/Init/"},
      {"d:..\\x.ini", d + "/x.ini"},
      {"d:\\init\\.\\sub\\..\\HW_INF.INI", d + "/Init/hw_inf.ini"},
      {"\\..\\..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.text), c.host) << c.text;
}

TEST_F(HostPathTest, DefaultDriveFolderIsCreatedUnderXdgDataHome) {
  ScopedEnv xdg("XDG_DATA_HOME", (tmp_ / "xdg").c_str());
  const std::string root = tmp_ / "xdg/inilifter/drive_c";
  EXPECT_EQ(HostPath("C:\\ZTC\\Roboter\\init\\"), root + "/ZTC/Roboter/init/");
  EXPECT_TRUE(IsFolder(root));
  EXPECT_FALSE(IsFolder(root + "/ZTC"));
}

TEST_F(HostPathTest, DefaultDriveFolderFallsBackToHome) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", (tmp_ / "home").c_str());
  EXPECT_EQ(HostPath("c:\\log.txt"),
            tmp_ / "home/.local/share/inilifter/drive_c/log.txt");
  EXPECT_TRUE(IsFolder(tmp_ / "home/.local/share/inilifter/drive_c"));
}

TEST_F(HostPathTest, SeesEntriesMadeBehindItsBack) {
  const std::string t = tmp_.path();
  EXPECT_EQ(HostPath(t + "\\init\\NEW.INI"), t + "/Init/NEW.INI");
  tmp_.Write("Init/new.ini", "");
  EXPECT_EQ(HostPath(t + "\\init\\NEW.INI"), t + "/Init/new.ini");
  ASSERT_EQ(unlink((tmp_ / "Init/new.ini").c_str()), 0);
  EXPECT_EQ(HostPath(t + "\\init\\NEW.INI"), t + "/Init/NEW.INI");
}

// The folder part of a text is mapped once and then re-checked; each change
// below must show in the very next mapping.
TEST_F(HostPathTest, FolderPartFollowsChangesBehindItsBack) {
  const std::string t = tmp_.path();
  const std::string text = t + "\\INIT\\SUB DIR\\IO_INF.INI";
  EXPECT_EQ(HostPath(text), t + "/Init/Sub Dir/io_inf.ini");
  // The matched folder goes; one spelled exactly as the text appears.
  ASSERT_EQ(rename((tmp_ / "Init").c_str(), (tmp_ / "Old").c_str()), 0);
  tmp_.Write("INIT/Sub Dir/other.ini", "");
  EXPECT_EQ(HostPath(text), t + "/INIT/Sub Dir/IO_INF.INI");
  // A spelling that sorts before the one matched so far.
  tmp_.Write("INIT/SUB Dir/io_inf.ini", "");
  EXPECT_EQ(HostPath(text), t + "/INIT/SUB Dir/io_inf.ini");
  // An exact component disappears: the rest is kept as given.
  ASSERT_EQ(rename((tmp_ / "INIT").c_str(), (tmp_ / "Gone").c_str()), 0);
  EXPECT_EQ(HostPath(text), t + "/INIT/SUB DIR/IO_INF.INI");
  // And comes back as a file: it has no children.
  tmp_.Write("init", "");
  EXPECT_EQ(HostPath(text), t + "/init/SUB DIR/IO_INF.INI");
}

// While pinned, a folder maps without checks (and each thread remembers
// it); once the pin ends, the next mapping sees what changed meanwhile.
TEST_F(HostPathTest, APinnedFolderIsCheckedAgainOnceItsPinEnds) {
  const std::string t = tmp_.path();
  const std::string text = t + "\\INIT\\HW_INF.INI";
  {
    FolderMappingPin pin(t + "\\INIT\\");
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(HostPath(text), t + "/Init/Hw_Inf.ini");
      EXPECT_EQ(HostPath(t + "\\INIT\\NEW.INI"), t + "/Init/NEW.INI");
    }
  }
  ASSERT_EQ(rename((tmp_ / "Init").c_str(), (tmp_ / "Old").c_str()), 0);
  tmp_.Write("init/hw_inf.ini", "");
  EXPECT_EQ(HostPath(text), t + "/init/hw_inf.ini");
}

// A file removed takes its name out of its folder's listing, which stays
// current: names left map as before, a case twin of the removed name takes
// its place, and the folder is not read again, pinned or not.
TEST_F(HostPathTest, ARemovedFileLeavesItsFolderListingCurrent) {
  FileSystem& fs = HostFileSystem();
  const std::string t = tmp_.path();
  tmp_.Write("many/other.ini", "");
  for (bool pinned : {true, false}) {
    SCOPED_TRACE(pinned ? "pinned" : "not pinned");
    ForgetPathCache();
    std::optional<FolderMappingPin> pin;
    if (pinned) pin.emplace(t + "\\many\\");
    EXPECT_EQ(HostPath(t + "\\many\\aBC"), t + "/many/ABC");  // reads the folder
    const std::uint64_t before = PathCacheScans();
    ASSERT_TRUE(fs.RemoveFile(t + "\\many\\ABC").ok());
    EXPECT_EQ(HostPath(t + "\\many\\aBC"), t + "/many/Abc");  // the next twin
    EXPECT_EQ(HostPath(t + "\\many\\OTHER.INI"), t + "/many/other.ini");
    ASSERT_TRUE(fs.RemoveFile(t + "\\many\\Abc").ok());
    ASSERT_TRUE(fs.RemoveFile(t + "\\many\\abc").ok());
    // Gone in every spelling: the text keeps the spelling given.
    EXPECT_EQ(HostPath(t + "\\many\\aBC"), t + "/many/aBC");
    EXPECT_EQ(PathCacheScans(), before);
    tmp_.Write("many/abc", "");
    tmp_.Write("many/Abc", "");
    tmp_.Write("many/ABC", "");
  }
}

// A folder walk lists each folder and pins it while the folder that holds
// it is pinned: the pin maps it from that folder's listing and takes its own
// listing from ListFolder, reading nothing twice. Once the pins end, the
// mapping still follows changes.
TEST_F(HostPathTest, AFolderInAPinnedFolderIsMappedFromItsListing) {
  FileSystem& fs = HostFileSystem();
  const std::string t = tmp_.path();
  const std::string text = t + "\\INIT\\SUB DIR\\IO_INF.INI";
  {
    FolderMappingPin parent(t + "\\INIT\\");
    const std::uint64_t before = PathCacheScans();
    std::vector<DirEntry> entries;
    ASSERT_TRUE(fs.ListFolder(t + "\\INIT\\SUB DIR\\", &entries).ok());
    FolderMappingPin child(t + "\\INIT\\SUB DIR\\");
    EXPECT_EQ(HostPath(text), t + "/Init/Sub Dir/io_inf.ini");
    ASSERT_TRUE(fs.CreateFolder(t + "\\INIT\\SUB DIR\\NEW").ok());
    FolderMappingPin made(t + "\\INIT\\SUB DIR\\new\\");
    EXPECT_EQ(HostPath(t + "\\INIT\\SUB DIR\\new\\X.INI"),
              t + "/Init/Sub Dir/NEW/X.INI");
    EXPECT_EQ(PathCacheScans(), before);
  }
  // Re-cased while no pin holds it: found again.
  ASSERT_EQ(rename((tmp_ / "Init/Sub Dir").c_str(), (tmp_ / "Init/SUB DIR").c_str()), 0);
  EXPECT_EQ(HostPath(text), t + "/Init/SUB DIR/io_inf.ini");
  ASSERT_EQ(rename((tmp_ / "Init/SUB DIR").c_str(), (tmp_ / "Init/sub dir").c_str()), 0);
  {
    FolderMappingPin parent(t + "\\INIT\\");
    FolderMappingPin child(t + "\\INIT\\SUB DIR\\");
    EXPECT_EQ(HostPath(text), t + "/Init/sub dir/io_inf.ini");
  }
}

// A profile call pins its file's folder inside the step's own pin of it;
// the pin made from the thread's memo counts like any other: the folder
// stays pinned (its listing taken as current) until the last pin ends.
TEST_F(HostPathTest, NestedPinsOfOneFolderHoldUntilTheLastEnds) {
  const std::string t = tmp_.path();
  const std::string text = t + "\\INIT\\NEW.INI";
  {
    FolderMappingPin step(t + "\\INIT\\");
    EXPECT_EQ(HostPath(text), t + "/Init/NEW.INI");
    tmp_.Write("Init/new.ini", "");
    for (int call = 0; call < 2; ++call) {
      FolderMappingPin pin(text);
      EXPECT_EQ(HostPath(text), t + "/Init/NEW.INI");
    }
    EXPECT_EQ(HostPath(text), t + "/Init/NEW.INI");
  }
  EXPECT_EQ(HostPath(text), t + "/Init/new.ini");
}

TEST_F(HostPathTest, GrowingFolderIsNotRescannedPerFile) {
  FileSystem& fs = HostFileSystem();
  const std::string t = tmp_.path();
  ASSERT_TRUE(fs.CreateFolder(t + "\\Out").ok());
  tmp_.Write("source.ini", "x");
  const std::uint64_t before = PathCacheScans();
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) {
    // Upper-case texts: every name is looked up case-insensitively.
    ASSERT_TRUE(fs.CopyFile(t + "\\SOURCE.INI",
                            t + "\\OUT\\FILE" + std::to_string(i) + ".INI").ok());
  }
  EXPECT_LE(PathCacheScans() - before, 5u);
  // The cache still answers correctly for names in other spellings.
  EXPECT_EQ(HostPath(t + "\\out\\file1999.ini"), t + "/Out/FILE1999.INI");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(fs.ListFolder(t + "/out", &entries).ok());
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(kFiles));
}

}  // namespace
}  // namespace platform
