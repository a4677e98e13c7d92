// The old-file carry-over beyond the golden runs: what a tree compare cannot
// show (permissions, results of odd folder shapes, faults).
#include "convert/copy_old_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "convert/test_support.h"
#include "platform/file_system.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_dir.h"
#include "platform/work_pool.h"

namespace {

using convert_test::MemoryLog;
using platform::testing::TempDir;

// Uses the error_code overload of status, so a missing file yields false instead of throwing;
// otherwise true only when the owner write bit is set.
bool owner_writable(const TempDir& dir, const std::string& relative) {
  std::error_code ec;
  auto perms = std::filesystem::status(dir / relative, ec).permissions();
  return !ec && (perms & std::filesystem::perms::owner_write) !=
                    std::filesystem::perms::none;
}

// A missing old folder reaches ListFailed, which returns kSkip without queuing a line when the
// error is IsNotFound. An empty one lists nothing. Both leave the log empty and return 1.
TEST(CopyOldFiles, MissingOrEmptyOldFolderCopiesNothingAndSucceeds) {
  TempDir dir;
  dir.Write("new/init/a.ini", "x");
  std::filesystem::create_directories(dir / "empty");
  for (const char* old : {"missing", "empty"}) {
    MemoryLog log;
    EXPECT_EQ(1, copyoldfiles(((dir / old) + "\\").c_str(),
                              ((dir / "new/init") + "\\").c_str(), log.get(),
                              0,
                              log.events()));
    EXPECT_EQ("", log.text());
  }
}

// A folder that is there but cannot be listed is not an empty one: the
// step fails naming it and the cause, in the run log and on standard error,
// whether it is a subfolder or the old INIT itself.
TEST(CopyOldFiles, AnUnlistableOldFolderFailsTheStepWithItsCause) {
  // Both paths end in a backslash, as the walk spells folders under kTrailingBackslash, so each
  // names exactly the folder whose listing is to fail: the subfolder, or the root itself.
  for (const char* unlistable : {"old/init\\user\\", "old/init\\"}) {
    SCOPED_TRACE(unlistable);
    TempDir dir;
    dir.Write("old/init/a.ini", "a");
    dir.Write("old/init/user/u.ini", "u");
    std::filesystem::create_directories(dir / "new/init");
    platform::testing::FaultFileSystem faults;
    faults.FailList(unlistable);
    const std::string old_init = (dir / "old/init") + "\\";
    MemoryLog log;
    ::testing::internal::CaptureStderr();
    {
      platform::ScopedFileSystem scope(faults);
      EXPECT_EQ(0, copyoldfiles(old_init.c_str(),
                                ((dir / "new/init") + "\\").c_str(),
                                log.get(), 0, log.events()));
    }
    // ListFailed quotes the folder as the walk spelled it, so the expected text joins dir with the
    // same backslashed spelling.
    const std::string line =
        "COPY_OLD_FILES: Error: cannot list '" + (dir / unlistable) + "': " +
        platform::Error(platform::Error::kAccessDenied, "").Reason() + "\n";
    // Standard error holds the line exactly once. ListFailed copies the text into cause, and since
    // the line is told as kError rather than kWarning, write_ready does not print the text a
    // second time.
    EXPECT_EQ(line, ::testing::internal::GetCapturedStderr());
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    // The unlisted folder's files are never visited, so nothing below it reaches the new folder.
    EXPECT_FALSE(dir.Exists("new/init/user/u.ini"));
  }
}

// Every write bit is removed from both source and destination. copy_over clears the read-only
// state of both before copying, so afterwards both are writable and the old content wins.
TEST(CopyOldFiles, ReadOnlyFilesAreOverwrittenAndLeftWritable) {
  TempDir dir;
  dir.Write("old/init/robcor.ini", "old");
  dir.Write("new/init/robcor.ini", "new");
  for (const char* file : {"old/init/robcor.ini", "new/init/robcor.ini"}) {
    std::filesystem::permissions(dir / file,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  MemoryLog log;
  EXPECT_EQ(1, copyoldfiles(((dir / "old/init") + "\\").c_str(),
                            ((dir / "new/init") + "\\").c_str(), log.get(), 0,
                            log.events()));
  EXPECT_EQ("old", dir.Read("new/init/robcor.ini"));
  EXPECT_TRUE(owner_writable(dir, "old/init/robcor.ini"));
  EXPECT_TRUE(owner_writable(dir, "new/init/robcor.ini"));
}

// new/init/user already exists as a file, so GetAttributes is valid, no folder is created and no
// "Directory created" line appears. Each copy into it then fails and sets copy_failed, which makes
// the result 0. z.ini, a sibling, is still copied.
TEST(CopyOldFiles, AFileInTheWayOfASubfolderFailsEveryFileBelowIt) {
  TempDir dir;
  dir.Write("old/init/user/a.dat", "a");
  dir.Write("old/init/user/b.dat", "b");
  dir.Write("old/init/z.ini", "z");
  dir.Write("new/init/user", "a file, not a folder");
  MemoryLog log;
  const std::string old_init = (dir / "old/init") + "\\";
  EXPECT_EQ(0, copyoldfiles(old_init.c_str(),
                            ((dir / "new/init") + "\\").c_str(), log.get(), 0,
                            log.events()));
  // user comes before z.ini because the entries arrive sorted by upper-cased name.
  EXPECT_EQ("COPY_OLD_FILES: Error copying '" + old_init + "user\\a.dat'!\n"
            "COPY_OLD_FILES: Error copying '" + old_init + "user\\b.dat'!\n"
            "COPY_OLD_FILES: File copied '" + old_init + "z.ini'\n",
            log.text());
  EXPECT_EQ("z", dir.Read("new/init/z.ini"));
}

// Fails CreateFolder for every path.
class NoNewFolders : public platform::FileSystemWrapper {
 public:
  NoNewFolders() : FileSystemWrapper(platform::HostFileSystem()) {}
  platform::Error CreateFolder(const std::string& path) override {
    return platform::Error(platform::Error::kAccessDenied, path);
  }
};

// When CreateFolder fails, Visit returns kSkip rather than kEnter, so inner.ini is never visited
// and produces no line. The walk still reaches b.ini.
TEST(CopyOldFiles, AFolderThatCannotBeCreatedIsSkippedAndTheWalkGoesOn) {
  TempDir dir;
  dir.Write("old/init/a/inner.ini", "1");
  dir.Write("old/init/b.ini", "2");
  NoNewFolders faulty;
  platform::ScopedFileSystem scoped(faulty);
  MemoryLog log;
  const std::string new_init = (dir / "new/init") + "\\";
  std::filesystem::create_directories(dir / "new/init");
  EXPECT_EQ(0, copyoldfiles(((dir / "old/init") + "\\").c_str(),
                            new_init.c_str(), log.get(), 0, log.events()));
  // The "(2)" marks a failed CreateFolder. "(1)" is kept for a folder path without any backslash.
  EXPECT_EQ("COPY_OLD_FILES: Error creating '" + new_init + "a' (2)!\n"
            "COPY_OLD_FILES: File copied '" + (dir / "old/init") +
                "\\b.ini'\n",
            log.text());
  EXPECT_FALSE(dir.Exists("new/init/a"));
}

// The run log keeps its line; standard error says why, and names a path
// too long for Windows as such.
TEST(CopyOldFiles, AFolderThatCannotBeCreatedSaysWhyOnStandardError) {
  TempDir dir;
  // 240 characters appended to the new folder's path make dest_sub reach kWindowsMaxPath here, so
  // only this folder's cause gets the length note; "a" stays below it.
  const std::string long_name(240, 'f');
  dir.Write("old/init/a/inner.ini", "1");
  dir.Write("old/init/" + long_name + "/inner.ini", "1");
  std::filesystem::create_directories(dir / "new/init");
  NoNewFolders faulty;
  platform::ScopedFileSystem scoped(faulty);
  MemoryLog log;
  const std::string new_init = (dir / "new/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(0, copyoldfiles(((dir / "old/init") + "\\").c_str(),
                            new_init.c_str(), log.get(), 0, log.events()));
  const std::string denied =
      platform::Error(platform::Error::kAccessDenied, "").Reason();
  const std::string long_path = new_init + long_name;
  // Causes come in walk order, "a" before the long name, and each appears once because error lines
  // are not echoed as warnings.
  EXPECT_EQ("COPY_OLD_FILES: Error creating '" + new_init + "a': " + denied +
                "\n"
                "COPY_OLD_FILES: Error creating '" + long_path + "': " +
                denied + " (the path has " +
                std::to_string(long_path.size()) +
                " characters; Windows takes fewer than 260)\n",
            ::testing::internal::GetCapturedStderr());
}

// Fails chosen copies and holds back the first file of every folder, so
// that on several threads later copies finish before earlier ones, while
// the walk lists the next folder.
class SlowFirstFiles : public platform::testing::FaultFileSystem {
 public:
  platform::Error CopyFile(const std::string& from,
                           const std::string& to) override {
    // Holding back each folder's first file by 40 ms lets the later copies in that folder finish
    // before it when there are several workers.
    if (from.ends_with("f00.dat")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return FaultFileSystem::CopyFile(from, to);
  }
  platform::Error ListFolder(
      const std::string& dir,
      std::vector<platform::DirEntry>* entries) override {
    // Every listing is delayed, so the walk is still queuing the next folder while earlier copies
    // are pending, which exercises write_ready's wait for the front line.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FaultFileSystem::ListFolder(dir, entries);
  }
};

// Copies run on workers, but the run log must read as a one-thread run
// writes it, failures at their files' places.
TEST(CopyOldFiles, LogOnManyThreadsIsTheOneThreadLog) {
  TempDir dir;
  // Three folders of 12 files each, one nested a level deeper, so Step entries are pushed and
  // popped across depths.
  for (const char* folder : {"a", "b/inner", "c"}) {
    for (int i = 0; i < 12; ++i) {
      // Zero padding keeps name order equal to number order, for example i = 5 gives "f05" and i =
      // 10 gives "f10", so "f10" sorts after "f09".
      const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i);
      dir.Write(std::string("old/init/") + folder + "/" + name + ".dat", name);
    }
  }
  // hw_inf.ini is on the exclusion list, so it adds a "not copied!" line that is ready at once,
  // between lines still waiting on copies.
  dir.Write("old/init/hw_inf.ini", "kept");
  std::filesystem::create_directories(dir / "new/init");
  struct Run {
    int result;
    std::string log;
  };
  auto run = [&](unsigned threads) {
    std::filesystem::remove_all(dir / "new/init");
    std::filesystem::create_directories(dir / "new/init");
    platform::ScopedWorkThreads scoped_threads(threads);
    SlowFirstFiles faulty;
    // One failure falls mid-folder. The other falls on c's slow first file, so a failure that
    // finishes late must still be written at its own place.
    faulty.FailCopyTo("\\inner\\f05.dat");
    faulty.FailCopyTo("\\c\\f00.dat");
    platform::ScopedFileSystem scoped(faulty);
    MemoryLog log;
    int result = copyoldfiles(((dir / "old/init") + "\\").c_str(),
                              ((dir / "new/init") + "\\").c_str(),
                              log.get(), 0, log.events());
    return Run{result, log.text()};
  };
  // The one-thread run is the reference. Two copies fail, so it returns 0.
  const Run one = run(1);
  EXPECT_EQ(0, one.result);
  // The failed copy's line is followed directly by the next file's line: a failure neither drops
  // nor reorders its neighbours.
  EXPECT_NE(std::string::npos,
            one.log.find("Error copying '" + (dir / "old/init") +
                         "\\b\\inner\\f05.dat'!\n"
                         "COPY_OLD_FILES: File copied '" +
                         (dir / "old/init") + "\\b\\inner\\f06.dat'\n"));
  // More workers must give the same result and the same log, byte for byte.
  for (unsigned threads : {2u, 4u}) {
    const Run many = run(threads);
    EXPECT_EQ(one.result, many.result) << threads;
    EXPECT_EQ(one.log, many.log) << threads;
  }
  EXPECT_EQ("f11", dir.Read("new/init/c/f11.dat"));
  EXPECT_FALSE(dir.Exists("new/init/c/f00.dat"));
}

// The old file is upper case, and SameNameIgnoringCase still matches it against the list. The log
// shows the name as it was listed.
TEST(CopyOldFiles, OnlyTheExactFlagOneCountsAsV1) {
  TempDir dir;
  dir.Write("old/init/IOSYS.INI", "old");
  dir.Write("new/init/iosys.ini", "new");
  // The runs with 0 and 2 must leave the new file as it was, so 1 runs last, when its overwrite
  // can no longer hide theirs.
  for (unsigned char flag : {0, 2, 1}) {
    MemoryLog log;
    EXPECT_EQ(1, copyoldfiles(((dir / "old/init") + "\\").c_str(),
                              ((dir / "new/init") + "\\").c_str(), log.get(),
                              flag,
                              log.events()));
    if (flag == 1) {
      // Position 0 means the log begins with the exception line, followed at once by the copy's
      // line.
      EXPECT_EQ(0u, log.text().find(
                        "COPY_OLD_FILES: copy IOSYS.INI because of VOZAD-OPTION\n"
                        "COPY_OLD_FILES: File copied '"));
      EXPECT_EQ("old", dir.Read("new/init/iosys.ini"));
    } else {
      EXPECT_EQ("COPY_OLD_FILES: IOSYS.INI not copied!\n", log.text());
      EXPECT_EQ("new", dir.Read("new/init/iosys.ini"));
    }
  }
}

}  // namespace
