/*
 * Tests the INIT folder backup and undo against a real temporary tree. The fixture writes new/INIT
 * with a read-only file, a nested file and an empty folder, snapshots it with Tree, and Change
 * alters it the way a run would. FailingRenames and BackupFaults wrap the host file system;
 * installed with platform::ScopedFileSystem, they make chosen calls through platform::Fs() fail.
 * Meanwhile the tests inspect the disk directly through std::filesystem and the host file system.
 * The tests cover backup names and sequences, cleanup and exact messages on failure, which backup
 * undo picks, refusal of damaged backups, and the folder's name, times and links.
 */
#include "app/backup/init_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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
  // Maps each path relative to root, written with "/" separators, to the file's bytes, or to "/"
  // for a folder, so empty folders and their names take part in comparisons.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      tree[rel] = "/";
    } else {
      std::string data;
      // Reads through the host file system, not platform::Fs(), so a fault wrapper installed at
      // the time does not change the snapshot.
      platform::HostFileSystem().ReadFile(entry.path().string(), &data);
      tree[rel] = data;
    }
  }
  return tree;
}

// Fails folder renames whose source or target holds a fragment.
class FailingRenames : public platform::FileSystemWrapper {
 public:
  // An empty fragment matches nothing. from_fragment is looked for anywhere in the source,
  // to_fragment only at the end of the target. With "INIT", the rename back to new/INIT fails
  // while a rename to new/INIT.undone-inilifter-... still succeeds.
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
    // While set, every copy fails with a hard I/O error before anything is written.
    if (fail_copies) return platform::Error(platform::Error::kHardIo, to);
    return target_.CopyFile(from, to);
  }
  bool fail_copies = false;
};

// The names in `folder`, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class InitBackupTest : public ::testing::Test {
 protected:
  InitBackupTest() {
    platform::ForgetPathCache();
    tmp_.Write("new/INIT/hw_inf.ini", "[SERIAL]\r\nCOM1=OFF\r\n");
    tmp_.Write("new/INIT/user/tools.ini", "[TOOL1]\r\n");
    fs::create_directories(tmp_ / "new/INIT/empty");
    // The file is made read-only so the backups have a read-only bit to carry and the checks one
    // to compare.
    fs::permissions(tmp_ / "new/INIT/hw_inf.ini", fs::perms(0444));
    original_ = Tree(tmp_ / "new/INIT");
  }
  std::string Init() const { return tmp_ / "new/INIT"; }
  // EXPECT rather than ASSERT: a failed backup is reported and the test goes on with an empty
  // path.
  std::string Backup(const std::string& stamp) {
    std::string backup;
    std::string error;
    EXPECT_TRUE(BackUpInitFolder(Init(), stamp, &backup, &error)) << error;
    return backup;
  }
  // The run's changes.
  void Change() {
    // The read-only bit is lifted before rewriting. A second Change writes the same bytes, so
    // changed_ stays as it was.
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
  // With no backups beside INIT the first gets sequence 1. The second, despite the same stamp,
  // gets 2, one past the highest sequence found.
  std::string first = Backup("20261213-011500");
  std::string second = Backup("20261213-011500");
  EXPECT_EQ(first, tmp_ / "new/INIT.before-inilifter-20261213-011500-1");
  EXPECT_EQ(second, tmp_ / "new/INIT.before-inilifter-20261213-011500-2");
  EXPECT_EQ(Tree(first + "/INIT"), original_);
  EXPECT_EQ(Tree(second + "/INIT"), original_);
  EXPECT_EQ(fs::status(first + "/INIT/hw_inf.ini").permissions(),
            fs::perms(0444));
  // Beside the copy, its manifest and nothing else.
  EXPECT_TRUE(fs::is_regular_file(first + "/inilifter-manifest.txt"));
  // Two entries: the copy folder INIT and the manifest.
  EXPECT_EQ(std::distance(fs::directory_iterator(first),
                          fs::directory_iterator()),
            2);
}

TEST_F(InitBackupTest, FailedBackupLeavesNothingBehind) {
  FailingRenames faults;
  faults.fail_copies = true;
  platform::ScopedFileSystem scope(faults);
  std::string backup;
  std::string error;
  // The first CopyFile fails and the partial folder is removed, so new holds only INIT afterwards.
  EXPECT_FALSE(BackUpInitFolder(Init(), "20261213-011500", &backup, &error));
  EXPECT_NE(error.find("cannot copy"), std::string::npos) << error;
  EXPECT_EQ(Entries(tmp_ / "new"), std::vector<std::string>{"INIT"});
  // A folder that does not exist fails at the first check, still under the faults, and INIT is
  // left as it was.
  EXPECT_FALSE(BackUpInitFolder(tmp_ / "new/NONE", "20261213-011500", &backup, &error));
  EXPECT_EQ(Tree(Init()), original_);
}

// Fails the listings and reads of chosen path texts, and the copies when
// asked to.
class BackupFaults : public platform::FileSystemWrapper {
 public:
  // Each fragment is matched against the end of the path text; an empty one matches nothing.
  BackupFaults() : FileSystemWrapper(platform::HostFileSystem()) {}
  std::string list_end;  // fails listing texts that end in it
  std::string read_end;  // fails reading texts that end in it
  bool fail_copies = false;
  bool cut_copies = false;  // copies lose their last byte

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
    platform::Error error = target_.CopyFile(from, to);
    // After a good copy the target is rewritten without its last byte. Owner write is added for
    // the rewrite and the source's permissions are put back, so only size and digest differ from
    // the manifest.
    if (cut_copies && error.ok()) {
      std::string data;
      target_.ReadFile(to, &data);
      fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
      std::ofstream(to, std::ios::binary | std::ios::trunc)
          << data.substr(0, data.size() - 1);
      fs::permissions(to, fs::status(from).permissions());
    }
    return error;
  }
};

// The original is read into a manifest, copied, and the copy read back
// against the manifest; each failure on the way is told in its own words,
// and the partial copy removed where it can be.
TEST_F(InitBackupTest, FailedBackupSaysWhatFailed) {
  const std::string stamp = "20261213-011500";
  // No backup exists beside INIT, so every attempt claims sequence 1 and the partial path is known
  // in advance.
  const std::string partial = Init() + ".inilifter-partial-" + stamp + "-1";
  const std::string copy = partial + "/INIT";
  const std::string hard_io =
      platform::Error(platform::Error::kHardIo, "").Reason();
  const std::string denied =
      platform::Error(platform::Error::kAccessDenied, "").Reason();
  const std::string no_match = "the copy of " + Init() + " does not match it: ";
  struct Case {
    std::string list_end;
    std::string read_end;
    bool fail_copies;
    bool cut_copies;
    std::string error;
    bool partial_stays;
  };
  // In the first case "INIT/user" would also match the copy's user folder, but describing the
  // original fails first, before any partial folder is made, so none stays. In the fourth case the
  // read fault hits only the copy's tools.ini during the check, and the partial is expected gone
  // afterwards.
  const Case cases[] = {
      {"INIT/user", "", false, false,
       "cannot list " + Init() + "/user (" + denied + ")", false},
      {"", "", true, false,
       "cannot copy " + Init() + "/hw_inf.ini to " + copy + "/hw_inf.ini (" +
           hard_io + ")",
       false},
      // Only the check lists the copy; then the removal cannot list it
      // either.
      {stamp + "-1/INIT/user", "", false, false,
       no_match + "cannot list " + copy + "/user (" + denied +
           ") (the partial copy " + partial + " stays)",
       true},
      {"", stamp + "-1/INIT/user/tools.ini", false, false,
       no_match + "cannot read " + copy + "/user/tools.ini (" + hard_io + ")",
       false},
      // A copy cut short, as a full disk or a torn write leaves it.
      {"", "", false, true,
       no_match + "the file hw_inf.ini differs from its manifest", false},
  };
  for (const Case& c : cases) {
    BackupFaults faults;
    faults.list_end = c.list_end;
    faults.read_end = c.read_end;
    faults.fail_copies = c.fail_copies;
    faults.cut_copies = c.cut_copies;
    std::string made;
    std::string error;
    {
      // The wrapper is installed only for the backup call; the block ends it before the next case
      // installs its own.
      platform::ScopedFileSystem scope(faults);
      EXPECT_FALSE(BackUpInitFolder(Init(), stamp, &made, &error));
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(made, "");
    EXPECT_EQ(fs::exists(partial), c.partial_stays) << c.error;
    EXPECT_FALSE(fs::exists(Init() + ".before-inilifter-" + stamp + "-1"));
    // Clears the partial that the third case leaves. Otherwise the next backup would find it, take
    // sequence 2, and no longer match the expected texts ending in "-1".
    fs::remove_all(partial);
    EXPECT_EQ(Tree(Init()), original_);
  }
}

TEST_F(InitBackupTest, UndoPutsTheNewestBackupInPlace) {
  // Sequences 1 and 2 hold the original tree. Sequence 3, taken after Change, holds changed_ and
  // shares its stamp with sequence 2.
  Backup("20261212-235959");
  Backup("20261213-011500");
  Change();
  std::string newest = Backup("20261213-011500");  // sequence 3: the newest
  Change();
  tmp_.Write("new/INIT/late.ini", "written after the last backup");
  std::string restored;
  std::string note;
  std::string error;
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error))
      << error;
  EXPECT_EQ(restored, "INIT.before-inilifter-20261213-011500-3");
  EXPECT_EQ(note, "the folder it replaced is removed");
  // late.ini is gone: the tree is the one sequence 3 recorded.
  EXPECT_EQ(Tree(Init()), changed_);
  EXPECT_FALSE(fs::exists(newest));
  // The first aside name carries no suffix, and the folder set aside is removed once the backup is
  // in place.
  EXPECT_FALSE(fs::exists(tmp_ / "new/INIT.undone-inilifter-20261213-020000"));

  // Each further undo consumes the newest remaining backup, first 2 and then 1; after that none is
  // left.
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020001", &restored, &note, &error));
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020002", &restored, &note, &error));
  EXPECT_EQ(restored, "INIT.before-inilifter-20261212-235959-1");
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
  // Moving the copy out of the backup fails, because its source path holds the mark. INIT, already
  // moved aside, is renamed back, since the aside's path holds no such fragment.
  EXPECT_FALSE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error));
  EXPECT_NE(error.find("nothing changed"), std::string::npos) << error;
  EXPECT_EQ(Tree(Init()), changed_);
  EXPECT_EQ(Tree(backup + "/INIT"), original_);
  // Only INIT and the backup remain; no aside folder is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_ / "new"),
                          fs::directory_iterator()),
            2);

  // Neither can INIT come back: both stay, under names the error gives.
  faults.to_fragment = "INIT";
  // Moving INIT aside still works, because its target ends in the stamp. But both the backup's
  // copy and the aside are refused on their way to new/INIT, so the error names where each one is
  // kept.
  EXPECT_FALSE(UndoFromBackup(Init(), "20261213-020001", &restored, &note, &error));
  std::string aside = tmp_ / "new/INIT.undone-inilifter-20261213-020001";
  EXPECT_NE(error.find(aside), std::string::npos) << error;
  EXPECT_NE(error.find(backup), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Init()));
  EXPECT_EQ(Tree(aside), changed_);
  EXPECT_EQ(Tree(backup + "/INIT"), original_);

  // Once renames work again, the undo completes; the folder set aside by
  // the interrupted one stays for the user.
  faults.from_fragment.clear();
  faults.to_fragment.clear();
  // INIT no longer exists, so this undo moves nothing aside and only renames the backup's copy
  // into place. The aside from the failed attempt is left untouched.
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020002", &restored, &note, &error))
      << error;
  EXPECT_EQ(Tree(Init()), original_);
  EXPECT_EQ(Tree(aside), changed_);
}

// A clock set back gives the newer backup the older time: the sequence
// still says which one is the newest.
TEST_F(InitBackupTest, TheSequenceNotTheClockOrdersBackups) {
  Backup("20261213-011500");
  Change();
  // The stamp is earlier than the first backup's, as after a clock set back, but the sequence is
  // 2.
  std::string newer = Backup("20261101-000000");
  EXPECT_EQ(newer, tmp_ / "new/INIT.before-inilifter-20261101-000000-2");
  tmp_.Write("new/INIT/late.ini", "written after the last backup");
  std::string restored;
  std::string note;
  std::string error;
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error))
      << error;
  EXPECT_EQ(restored, "INIT.before-inilifter-20261101-000000-2");
  EXPECT_EQ(Tree(Init()), changed_);
}

// What a killed --backup leaves is never restored, and what does not match
// its manifest is refused before INIT is touched.
TEST_F(InitBackupTest, UndoRefusesWhatIsNotAWholeBackup) {
  std::string whole = Backup("20261213-011500");
  Change();
  // A damaged copy of the whole backup, under a later stamp and sequence 2, so it is the newest
  // one undo finds.
  const std::string newest = Init() + ".before-inilifter-20261213-020000-2";
  struct Case {
    std::string name;
    void (*damage)(const std::string& backup);
    std::string why;
  };
  const Case cases[] = {
      {"no manifest",
       [](const std::string& backup) {
         fs::remove(backup + "/inilifter-manifest.txt");
       },
       "it has no manifest"},
      {"manifest cut",
       [](const std::string& backup) {
         std::string text =
             platform::testing::HostFileContents(backup + "/inilifter-manifest.txt");
         // Half the text either ends without a newline or lacks the "end" line; both are reported
         // as cut off.
         std::ofstream(backup + "/inilifter-manifest.txt", std::ios::trunc)
             << text.substr(0, text.size() / 2);
       },
       "its manifest is cut off"},
      {"file cut",
       [](const std::string& backup) {
         fs::permissions(backup + "/INIT/hw_inf.ini", fs::perms(0644));
         // Rewritten with the read-only bit restored, so only size and digest disagree.
         std::ofstream(backup + "/INIT/hw_inf.ini", std::ios::trunc) << "[SER";
         fs::permissions(backup + "/INIT/hw_inf.ini", fs::perms(0444));
       },
       "the file hw_inf.ini differs from its manifest"},
      {"file lost",
       [](const std::string& backup) {
         fs::remove(backup + "/INIT/user/tools.ini");
       },
       "the file user/tools.ini is missing"},
      {"read-only mark lost",
       [](const std::string& backup) {
         fs::permissions(backup + "/INIT/hw_inf.ini", fs::perms(0644));
       },
       "the file hw_inf.ini has lost or gained its read-only mark"},
      {"stray file",
       [](const std::string& backup) {
         std::ofstream(backup + "/INIT/stray.ini") << "[X]";
       },
       "the file stray.ini is not in its manifest"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, with the previous case's damage removed.
    fs::remove_all(newest);
    fs::copy(whole, newest, fs::copy_options::recursive);
    c.damage(newest);
    std::string restored;
    std::string note;
    std::string error;
    EXPECT_FALSE(
        UndoFromBackup(Init(), "20261213-030000", &restored, &note, &error))
        << c.name;
    EXPECT_NE(error.find("the newest backup " + newest + " is refused: " + c.why),
              std::string::npos)
        << c.name << ": " << error;
    EXPECT_NE(error.find("nothing changed"), std::string::npos) << error;
    EXPECT_EQ(Tree(Init()), changed_) << c.name;
  }

  // A partial backup is told of and never restored; the next backup
  // removes it.
  fs::remove_all(newest);
  // Sequence 7 sits beside the whole backup's 1. The damaged newest backup is gone, so undo
  // restores sequence 1.
  const std::string partial = Init() + ".inilifter-partial-20261213-040000-7";
  fs::copy(whole, partial, fs::copy_options::recursive);
  std::vector<std::string> notes;
  std::string restored;
  std::string note;
  std::string error;
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-040001", &restored, &note,
                             &error, &notes))
      << error;
  EXPECT_EQ(restored, "INIT.before-inilifter-20261213-011500-1");
  EXPECT_EQ(notes, std::vector<std::string>{
                       partial +
                       " is a backup left incomplete by an interrupted run: "
                       "never restored"});
  EXPECT_EQ(Tree(Init()), original_);
  notes.clear();
  std::string made;
  // The backup reads the partial's sequence before removing it, so the new backup gets 8.
  ASSERT_TRUE(BackUpInitFolder(Init(), "20261213-040002", &made, &error, &notes))
      << error;
  // Past the partial's sequence: a name it held is never reused.
  EXPECT_EQ(made, Init() + ".before-inilifter-20261213-040002-8");
  EXPECT_EQ(notes, std::vector<std::string>{
                       "removed " + partial +
                       ", a backup left incomplete by an interrupted run"});
  EXPECT_FALSE(fs::exists(partial));
}

// The folder comes back under the name it had, whatever spelling the
// command gave.
TEST_F(InitBackupTest, UndoKeepsTheFoldersOwnName) {
  // INIT is renamed to lower case and the path cache forgotten. The command's spelling stays
  // "INIT", while the manifest records "init".
  fs::rename(tmp_ / "new/INIT", tmp_ / "new/init");
  platform::ForgetPathCache();
  std::string backup = Backup("20261213-011500");
  EXPECT_TRUE(fs::is_directory(backup + "/init")) << backup;
  tmp_.Write("new/init/late.ini", "written after the backup");
  std::string restored;
  std::string note;
  std::string error;
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error))
      << error;
  EXPECT_EQ(Entries(tmp_ / "new"), std::vector<std::string>{"init"});
  EXPECT_EQ(Tree(tmp_ / "new/init"), original_);
}

// Undo brings the folders back with their times, as the files come back
// with theirs.
TEST_F(InitBackupTest, UndoKeepsTheFoldersTimes) {
  const fs::path init = Init();
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::map<std::string, fs::file_time_type> times;
  for (const char* folder : {"user", "empty", ""}) {
    // Each folder, with INIT itself as "", gets a distinct time an hour apart, recorded as the
    // file system reports it. Change and late.ini later alter the times of INIT and user.
    fs::last_write_time(init / folder, old_time - std::chrono::hours(times.size()));
    times[folder] = fs::last_write_time(init / folder);
  }
  Backup("20261213-011500");
  Change();
  tmp_.Write("new/INIT/user/late.ini", "written after the backup");
  std::string restored;
  std::string note;
  std::string error;
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error))
      << error;
  for (const auto& [folder, time] : times) {
    EXPECT_EQ(fs::last_write_time(init / folder), time) << folder;
  }
}

// Removal takes a link away and leaves what it points at: an undo over an
// INIT that links to a folder elsewhere, and to a file elsewhere.
TEST_F(InitBackupTest, RemovalNeverFollowsALink) {
  tmp_.Write("outside/shared/site.ini", "[SITE]\r\n");
  tmp_.Write("outside/tool.ini", "[TOOL]\r\n");
  const auto outside = Tree(tmp_ / "outside");
  Backup("20261213-011500");
  // The second backup is taken while INIT holds a folder link and a file link, so its copy holds
  // what the links show.
  fs::create_directory_symlink(tmp_ / "outside/shared", tmp_ / "new/INIT/shared");
  fs::create_symlink(tmp_ / "outside/tool.ini", tmp_ / "new/INIT/tool.ini");
  Backup("20261213-011501");  // copies what the links show
  std::string restored;
  std::string note;
  std::string error;
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020000", &restored, &note, &error))
      << error;
  // The undo restores that second backup and removes the set-aside INIT along with its links,
  // while outside keeps its content.
  EXPECT_EQ(note, "the folder it replaced is removed");
  EXPECT_EQ(Tree(tmp_ / "outside"), outside);
  // Now INIT holds the copies, not the links: undo again, over a link that
  // is INIT itself.
  fs::remove_all(Init());
  // INIT is now itself a link to outside. Undoing to the first backup must remove the link and
  // leave outside as it was.
  fs::create_directory_symlink(tmp_ / "outside", Init());
  ASSERT_TRUE(UndoFromBackup(Init(), "20261213-020001", &restored, &note, &error))
      << error;
  EXPECT_EQ(note, "the folder it replaced is removed");
  EXPECT_EQ(Tree(tmp_ / "outside"), outside);
  EXPECT_EQ(Tree(Init()), original_);
}

TEST(InitFolderOf, TheFolderTheConversionWrites) {
  struct Case {
    const char* command_text;
    const char* init_folder;
  };
  // "Initial" contains INIT and is kept as given. "/srv/new" has none and gets "\INIT" appended
  // with a backslash. Trailing separators are dropped, and an empty or missing new field gives an
  // empty path.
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
