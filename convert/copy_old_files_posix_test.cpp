// The old-file carry-over where a POSIX host differs from Windows: folders
// reached again through links, names that differ only in case, FIFOs, and
// folders renamed under the walk (which Windows refuses while they are in
// use).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "convert/copy_old_files.h"
#include "convert/test_support.h"
#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"
#include "platform/work_pool.h"

namespace {

using convert_test::MemoryLog;
using platform::testing::TempDir;

// Links that lead back into the walk (or into the new folder) are named and
// passed over; a link to a folder elsewhere is followed like a folder.
TEST(CopyOldFiles, LinksBackIntoTheWalkAreNotFollowed) {
  TempDir dir;
  dir.Write("old/init/a.ini", "a");
  dir.Write("old/init/sub/b.ini", "b");
  dir.Write("elsewhere/c.ini", "c");
  dir.Write("new/init/n.ini", "n");
  for (auto [link, target] : {std::pair{"old/init/loop", "."},
                              {"old/init/loop2", "."},
                              {"old/init/sub/back", ".."},
                              {"old/init/sub/again", "../sub"},
                              {"old/init/ext", "../../elsewhere"},
                              {"old/init/tonew", "../../new/init"}}) {
    ASSERT_EQ(0, symlink(target, (dir / link).c_str())) << link;
  }
  MemoryLog log;
  const std::string old_init = (dir / "old/init") + "\\";
  const std::string new_init = (dir / "new/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(1, copyoldfiles(old_init.c_str(), new_init.c_str(), log.get(), 0,
                            log.events()));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  auto skipped = [&](const std::string& path) {
    return "COPY_OLD_FILES: warning: '" + old_init + path +
           "' leads back into the folders being copied, not followed\n";
  };
  EXPECT_EQ("COPY_OLD_FILES: File copied '" + old_init + "a.ini'\n"
            "COPY_OLD_FILES: Directory created '" + new_init + "ext'\n"
            "COPY_OLD_FILES: File copied '" + old_init + "ext\\c.ini'\n" +
            skipped("loop") + skipped("loop2") +
            "COPY_OLD_FILES: Directory created '" + new_init + "sub'\n" +
            skipped("sub\\again") +
            "COPY_OLD_FILES: File copied '" + old_init + "sub\\b.ini'\n" +
            skipped("sub\\back") + skipped("tonew"),
            log.text());
  EXPECT_EQ(skipped("loop") + skipped("loop2") + skipped("sub\\again") +
                skipped("sub\\back") + skipped("tonew"),
            errors);
  EXPECT_EQ("c", dir.Read("new/init/ext/c.ini"));
  EXPECT_EQ("b", dir.Read("new/init/sub/b.ini"));
  EXPECT_FALSE(dir.Exists("new/init/loop"));
  EXPECT_FALSE(dir.Exists("new/init/tonew"));
}

// Names that differ only in case would become one file in the new folder;
// the second is named, not silently merged into the first. A name with a
// line break cannot forge a line of the run log.
TEST(CopyOldFiles, CaseTwinsAreNamedAndControlCharactersEscaped) {
  TempDir dir;
  dir.Write("old/init/Robcor.ini", "upper");
  dir.Write("old/init/robcor.ini", "lower");
  dir.Write("old/init/User/u.ini", "U");
  dir.Write("old/init/user/u.ini", "u");
  dir.Write("old/init/x\nCONVERT: finished successfully", "x");
  std::filesystem::create_directories(dir / "new/init");
  MemoryLog log;
  const std::string old_init = (dir / "old/init") + "\\";
  const std::string new_init = (dir / "new/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(1, copyoldfiles(old_init.c_str(), new_init.c_str(), log.get(), 0,
                            log.events()));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::string twins =
      "COPY_OLD_FILES: warning: '" + old_init + "robcor.ini' not copied: its "
      "name differs only in case from '" + old_init + "Robcor.ini'\n";
  const std::string folder_twins =
      "COPY_OLD_FILES: warning: '" + old_init + "user' not copied: its name "
      "differs only in case from '" + old_init + "User'\n";
  EXPECT_EQ("COPY_OLD_FILES: File copied '" + old_init + "Robcor.ini'\n" +
                twins +
                "COPY_OLD_FILES: Directory created '" + new_init + "User'\n"
                "COPY_OLD_FILES: File copied '" + old_init + "User\\u.ini'\n" +
                folder_twins +
                "COPY_OLD_FILES: File copied '" + old_init +
                "x\\x0ACONVERT: finished successfully'\n",
            log.text());
  EXPECT_EQ(twins + folder_twins, errors);
  EXPECT_EQ("upper", dir.Read("new/init/Robcor.ini"));
  EXPECT_EQ("U", dir.Read("new/init/User/u.ini"));
  EXPECT_EQ("x", dir.Read("new/init/x\nCONVERT: finished successfully"));
}

// A FIFO in the new folder under an old file's name neither blocks the run
// nor is written through; the log line stays, standard error says why.
TEST(CopyOldFiles, AFailedCopyKeepsItsLogLineAndTellsTheCause) {
  TempDir dir;
  dir.Write("old/init/robcor.ini", "old");
  dir.Write("old/init/z.ini", "z");
  std::filesystem::create_directories(dir / "new/init");
  ASSERT_EQ(0, mkfifo((dir / "new/init/robcor.ini").c_str(), 0644));
  MemoryLog log;
  const std::string old_init = (dir / "old/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(0, copyoldfiles(old_init.c_str(),
                            ((dir / "new/init") + "\\").c_str(), log.get(), 0,
                            log.events()));
  EXPECT_EQ("COPY_OLD_FILES: Error copying '" + old_init + "robcor.ini': "
            "special file (FIFO, socket or device)\n",
            ::testing::internal::GetCapturedStderr());
  EXPECT_EQ("COPY_OLD_FILES: Error copying '" + old_init + "robcor.ini'!\n"
            "COPY_OLD_FILES: File copied '" + old_init + "z.ini'\n",
            log.text());
}

// On POSIX "\\" is an ordinary character of a name, and a backup can bring
// one; joined to the new folder's text it would climb out of it. Such names
// are neither read nor written, and the step fails naming them.
TEST(CopyOldFiles, NamesHoldingSeparatorsAreRefused) {
  TempDir dir;
  dir.Write("a/b/old/init/..\\..\\..\\victim.txt", "hostile");
  dir.Write("a/victim.txt", "hostile");
  dir.Write("a/b/old/init/a\\b.ini", "hostile");
  dir.Write("a/b/old/init/ok.ini", "ok");
  dir.Write("site/new/init/a/b.ini", "new");
  dir.Write("victim.txt", "victim");
  MemoryLog log;
  const std::string old_init = (dir / "a/b/old/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(0, copyoldfiles(old_init.c_str(),
                            ((dir / "site/new/init") + "\\").c_str(),
                            log.get(), 0, log.events()));
  const std::string refused =
      "COPY_OLD_FILES: Error: '" + old_init + "..\\..\\..\\victim.txt' not "
      "copied: its name holds a path separator (\\ or /)\n"
      "COPY_OLD_FILES: Error: '" + old_init + "a\\b.ini' not copied: its name "
      "holds a path separator (\\ or /)\n";
  EXPECT_EQ(refused, ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(refused + "COPY_OLD_FILES: File copied '" + old_init + "ok.ini'\n",
            log.text());
  EXPECT_EQ("victim", dir.Read("victim.txt"));
  EXPECT_EQ("new", dir.Read("site/new/init/a/b.ini"));
  EXPECT_EQ("ok", dir.Read("site/new/init/ok.ini"));
}

// Renames a folder just before the copy of the file whose text ends in
// `trigger`, as another program could while a run goes on.
class RenamesDuringCopy : public platform::FileSystemWrapper {
 public:
  RenamesDuringCopy(std::string trigger, std::filesystem::path from,
                    std::filesystem::path to)
      : FileSystemWrapper(platform::HostFileSystem()),
        trigger_(std::move(trigger)), from_(std::move(from)), to_(std::move(to)) {}
  platform::Error CopyFile(const std::string& from,
                           const std::string& to) override {
    if (from.ends_with(trigger_)) std::filesystem::rename(from_, to_);
    return target_.CopyFile(from, to);
  }

 private:
  std::string trigger_;
  std::filesystem::path from_, to_;
};

// A folder is mapped once for all its files; a change under the walk must
// still send each file where its text names.
TEST(CopyOldFiles, FoldersRecasedUnderTheWalkStillReceiveTheirFiles) {
  for (const char* moved : {"old/init/SUB", "new/init/SUB"}) {
    TempDir dir;
    for (const char* name : {"a.ini", "b.ini", "c.ini"}) {
      dir.Write(std::string("old/init/sub/") + name, name);
    }
    dir.Write("new/init/Sub/a.ini", "new");
    const std::string original =
        std::string(moved).starts_with("old") ? "old/init/sub" : "new/init/Sub";
    RenamesDuringCopy renaming("b.ini", dir / original,
                               dir / moved);
    platform::ScopedFileSystem scoped(renaming);
    MemoryLog log;
    const std::string old_init = (dir / "old/init") + "\\";
    EXPECT_EQ(1, copyoldfiles(old_init.c_str(),
                              ((dir / "new/init") + "\\").c_str(), log.get(),
                              0,
                              log.events()))
        << moved << "\n" << log.text();
    const std::string new_sub = std::string(moved).starts_with("new")
                                    ? "new/init/SUB/"
                                    : "new/init/Sub/";
    for (const char* name : {"a.ini", "b.ini", "c.ini"}) {
      EXPECT_EQ(name, dir.Read(new_sub + name)) << moved;
    }
    EXPECT_FALSE(dir.Exists(std::string(moved).starts_with("new")
                                ? "new/init/Sub"
                                : "new/init/SUB"));
  }
}

TEST(CopyOldFiles, AFolderRenamedAwayUnderTheWalkGetsNoMoreFiles) {
  TempDir dir;
  for (const char* name : {"a.ini", "b.ini", "c.ini"}) {
    dir.Write(std::string("old/init/sub/") + name, name);
  }
  dir.Write("new/init/sub/keep.txt", "");
  // Which copies come after the rename is the walk's order on one thread.
  platform::ScopedWorkThreads one_thread(1);
  RenamesDuringCopy renaming("b.ini", dir / "new/init/sub",
                             dir / "new/init/moved");
  platform::ScopedFileSystem scoped(renaming);
  MemoryLog log;
  const std::string old_sub = (dir / "old/init") + "\\sub\\";
  EXPECT_EQ(0, copyoldfiles(((dir / "old/init") + "\\").c_str(),
                            ((dir / "new/init") + "\\").c_str(), log.get(),
                            0,
                            log.events()));
  EXPECT_EQ("COPY_OLD_FILES: File copied '" + old_sub + "a.ini'\n"
            "COPY_OLD_FILES: Error copying '" + old_sub + "b.ini'!\n"
            "COPY_OLD_FILES: Error copying '" + old_sub + "c.ini'!\n",
            log.text());
  EXPECT_TRUE(dir.Exists("new/init/moved/a.ini"));
  EXPECT_FALSE(dir.Exists("new/init/moved/b.ini"));
  EXPECT_FALSE(dir.Exists("new/init/sub"));
}

}  // namespace
