#include "app/backup/init_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::TempDir;

// Relative path -> bytes (folders as "/") of everything below `root`.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      tree[rel] = "/";
    } else {
      std::string data;
      platform::HostFileSystem().ReadFile(entry.path().string(), &data);
      tree[rel] = data;
    }
  }
  return tree;
}

// Fails folder renames whose source or target holds a fragment.
class FailingRenames : public platform::FileSystemWrapper {
 public:
  FailingRenames() : FileSystemWrapper(platform::HostFileSystem()) {}
  std::string from_fragment;
  std::string to_fragment;
  platform::Error RenameFolder(const std::string& from,
                               const std::string& to) override {
    if ((!from_fragment.empty() && from.find(from_fragment) != std::string::npos) ||
        (!to_fragment.empty() && to.ends_with(to_fragment))) {
      return platform::Error(platform::Error::kAccessDenied, from);
    }
    return target_.RenameFolder(from, to);
  }
  platform::Error CopyFile(const std::string& from,
                           const std::string& to) override {
    if (fail_copies) return platform::Error(platform::Error::kHardIo, to);
    return target_.CopyFile(from, to);
  }
  bool fail_copies = false;
};

class InitBackupTest : public ::testing::Test {
 protected:
  InitBackupTest() {
    platform::ForgetPathCache();
    tmp_.Write("new/INIT/hw_inf.ini", "[SERIAL]\r\nCOM1=OFF\r\n");
    tmp_.Write("new/INIT/user/tools.ini", "[TOOL1]\r\n");
    fs::create_directories(tmp_ / "new/INIT/empty");
    fs::permissions(tmp_ / "new/INIT/hw_inf.ini", fs::perms(0444));
    original_ = Tree(tmp_ / "new/INIT");
  }
  std::string Init() const { return tmp_ / "new/INIT"; }
  std::string Backup(const std::string& stamp) {
    std::string backup;
    std::string error;
    EXPECT_TRUE(BackUpInitFolder(Init(), stamp, &backup, &error)) << error;
    return backup;
  }
  // The run's changes.
  void Change() {
    fs::permissions(tmp_ / "new/INIT/hw_inf.ini", fs::perms(0644));
    tmp_.Write("new/INIT/hw_inf.ini", "[SERIAL]\r\nCOM1=3964R\r\n");
    tmp_.Write("new/INIT/robcor.ini", "[CORRECTION]\r\n");
    changed_ = Tree(tmp_ / "new/INIT");
  }

  TempDir tmp_;
  std::map<std::string, std::string> original_;
  std::map<std::string, std::string> changed_;
};

TEST_F(InitBackupTest, BackupIsAFullCopyUnderANameThatIsNeverTaken) {
  std::string first = Backup("20261213-011500");
  std::string second = Backup("20261213-011500");
  EXPECT_EQ(first, tmp_ / "new/INIT.before-inilifter-20261213-011500");
  EXPECT_EQ(second, tmp_ / "new/INIT.before-inilifter-20261213-011500-2");
  EXPECT_EQ(Tree(first), original_);
  EXPECT_EQ(Tree(second), original_);
  EXPECT_EQ(fs::status(first + "/hw_inf.ini").permissions(), fs::perms(0444));
}

TEST_F(InitBackupTest, FailedBackupLeavesNothingBehind) {
  FailingRenames faults;
  faults.fail_copies = true;
  platform::ScopedFileSystem scope(faults);
  std::string backup;
  std::string error;
  EXPECT_FALSE(BackUpInitFolder(Init(), "20261213-011500", &backup, &error));
  EXPECT_NE(error.find("cannot copy"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(tmp_ / "new/INIT.before-inilifter-20261213-011500"));
  EXPECT_FALSE(BackUpInitFolder(tmp_ / "new/NONE", "20261213-011500", &backup, &error));
  EXPECT_EQ(Tree(Init()), original_);
}

// Fails the listings and reads of chosen path texts, and the copies when
// asked to.
class BackupFaults : public platform::FileSystemWrapper {
 public:
  BackupFaults() : FileSystemWrapper(platform::HostFileSystem()) {}
  std::string list_end;  // fails listing texts that end in it
  std::string read_end;  // fails reading texts that end in it
  bool fail_copies = false;

  platform::Error ListFolder(const std::string& dir,
                             std::vector<platform::DirEntry>* entries) override {
    if (!list_end.empty() && dir.ends_with(list_end)) {
      entries->clear();
      return platform::Error(platform::Error::kAccessDenied, dir);
    }
    return target_.ListFolder(dir, entries);
  }
  platform::Error ReadFile(const std::string& path, std::string* data) override {
    if (!read_end.empty() && path.ends_with(read_end)) {
      data->clear();
      return platform::Error(platform::Error::kHardIo, path);
    }
    return target_.ReadFile(path, data);
  }
  platform::Error CopyFile(const std::string& from,
                           const std::string& to) override {
    if (fail_copies) return platform::Error(platform::Error::kHardIo, to);
    return target_.CopyFile(from, to);
  }
};

// The copy is made and then read back against the original; each failure
// on the way is told in its own words, and the partial copy removed where
// it can be.
TEST_F(InitBackupTest, FailedBackupSaysWhatFailed) {
  const std::string stamp = "20261213-011500";
  const std::string backup = Init() + ".before-inilifter-" + stamp;
  const std::string hard_io =
      platform::Error(platform::Error::kHardIo, "").Reason();
  struct Case {
    std::string list_end;
    std::string read_end;
    bool fail_copies;
    std::string error;
    bool backup_stays;
  };
  const Case cases[] = {
      {"INIT/user", "", false, "cannot list " + Init() + "/user", false},
      {"", "", true,
       "cannot copy " + Init() + "/hw_inf.ini to " + backup + "/hw_inf.ini (" +
           hard_io + ")",
       false},
      // Only the check lists the copy; then the removal cannot list it
      // either.
      {stamp + "/user", "", false,
       "the copy of " + Init() + "/user is not complete (the partial copy " +
           backup + " stays)",
       true},
      {stamp, "", false,
       "the copy of " + Init() + " is not complete (the partial copy " +
           backup + " stays)",
       true},
      {"", stamp + "/user/tools.ini", false,
       "the copy of " + Init() + "/user/tools.ini differs from it", false},
  };
  for (const Case& c : cases) {
    BackupFaults faults;
    faults.list_end = c.list_end;
    faults.read_end = c.read_end;
    faults.fail_copies = c.fail_copies;
    std::string made;
    std::string error;
    {
      platform::ScopedFileSystem scope(faults);
      EXPECT_FALSE(BackUpInitFolder(Init(), stamp, &made, &error));
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(made, "");
    EXPECT_EQ(fs::exists(backup), c.backup_stays) << c.error;
    fs::remove_all(backup);
    EXPECT_EQ(Tree(Init()), original_);
  }
}

TEST_F(InitBackupTest, UndoPutsTheNewestBackupInPlace) {
  Backup("20261212-235959");
  Backup("20261213-011500");
  Change();
  std::string newest = Backup("20261213-011500");  // -2: newest of that second
  Change();
  tmp_.Write("new/INIT/late.ini", "written after the last backup");
  std::string restored;
  std::string note;
  std::string error;
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error))
      << error;
  EXPECT_EQ(restored, "INIT.before-inilifter-20261213-011500-2");
  EXPECT_EQ(note, "the folder it replaced is removed");
  EXPECT_EQ(Tree(Init()), changed_);
  EXPECT_FALSE(fs::exists(newest));
  EXPECT_FALSE(fs::exists(tmp_ / "new/INIT.undone-inilifter-20261213-020000"));

  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020001", &restored, &note, &error));
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020002", &restored, &note, &error));
  EXPECT_EQ(restored, "INIT.before-inilifter-20261212-235959");
  EXPECT_EQ(Tree(Init()), original_);
  EXPECT_FALSE(UndoFromBackup(Init(), "20261213-020003", &restored, &note, &error));
  EXPECT_NE(error.find("nothing to undo"), std::string::npos);
  EXPECT_EQ(Tree(Init()), original_);
}

TEST_F(InitBackupTest, UndoInterruptedAtTheSwapLosesNothing) {
  std::string backup = Backup("20261213-011500");
  Change();
  FailingRenames faults;
  platform::ScopedFileSystem scope(faults);
  std::string restored;
  std::string note;
  std::string error;

  // The backup cannot take INIT's place: INIT is put back as it was.
  faults.from_fragment = ".before-inilifter-";
  EXPECT_FALSE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error));
  EXPECT_NE(error.find("nothing changed"), std::string::npos) << error;
  EXPECT_EQ(Tree(Init()), changed_);
  EXPECT_EQ(Tree(backup), original_);
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_ / "new"),
                          fs::directory_iterator()),
            2);

  // Neither can INIT come back: both stay, under names the error gives.
  faults.to_fragment = "INIT";
  EXPECT_FALSE(UndoFromBackup(Init(), "20261213-020001", &restored, &note, &error));
  std::string aside = tmp_ / "new/INIT.undone-inilifter-20261213-020001";
  EXPECT_NE(error.find(aside), std::string::npos) << error;
  EXPECT_NE(error.find(backup), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Init()));
  EXPECT_EQ(Tree(aside), changed_);
  EXPECT_EQ(Tree(backup), original_);

  // Once renames work again, the undo completes; the folder set aside by
  // the interrupted one stays for the user.
  faults.from_fragment.clear();
  faults.to_fragment.clear();
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020002", &restored, &note, &error))
      << error;
  EXPECT_EQ(Tree(Init()), original_);
  EXPECT_EQ(Tree(aside), changed_);
}

TEST(InitFolderOf, TheFolderTheConversionWrites) {
  struct Case {
    const char* command_text;
    const char* init_folder;
  };
  const Case cases[] = {
      {"C:\\OLD|C:\\ZTC\\ROBOTER", "C:\\ZTC\\ROBOTER\\INIT"},
      {"C:\\OLD|C:\\ZTC\\ROBOTER\\|V1", "C:\\ZTC\\ROBOTER\\INIT"},
      {"C:\\OLD|D:\\New\\Init\\", "D:\\New\\Init"},
      {"C:\\OLD|C:\\Install\\Initial", "C:\\Install\\Initial"},
      {"C:\\OLD|/srv/new", "/srv/new\\INIT"},
      {"C:\\OLD|", ""},
      {"C:\\OLD", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InitFolderOf(NewInstallationOf(c.command_text)), c.init_folder)
        << c.command_text;
  }
}

}  // namespace
