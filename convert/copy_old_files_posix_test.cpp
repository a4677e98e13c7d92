// The old-file carry-over where a POSIX host differs from Windows: folders
// reached again through links, and names that differ only in case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "convert/copy_old_files.h"
#include "convert/test_support.h"

namespace {

using convert_test::MemoryLog;
using convert_test::ScratchFolder;

// Links that lead back into the walk (or into the new folder) are named and
// passed over; a link to a folder elsewhere is followed like a folder.
TEST(CopyOldFiles, LinksBackIntoTheWalkAreNotFollowed) {
  ScratchFolder dir("copy");
  dir.write("old/init/a.ini", "a");
  dir.write("old/init/sub/b.ini", "b");
  dir.write("elsewhere/c.ini", "c");
  dir.write("new/init/n.ini", "n");
  for (auto [link, target] : {std::pair{"old/init/loop", "."},
                              {"old/init/loop2", "."},
                              {"old/init/sub/back", ".."},
                              {"old/init/sub/again", "../sub"},
                              {"old/init/ext", "../../elsewhere"},
                              {"old/init/tonew", "../../new/init"}}) {
    ASSERT_EQ(0, symlink(target, (dir.root() / link).c_str())) << link;
  }
  MemoryLog log;
  const std::string old_init = dir.text("old/init") + "\\";
  const std::string new_init = dir.text("new/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(1, copyoldfiles(old_init.c_str(), new_init.c_str(), log.get(), 0));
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
  EXPECT_EQ("c", dir.read("new/init/ext/c.ini"));
  EXPECT_EQ("b", dir.read("new/init/sub/b.ini"));
  EXPECT_FALSE(dir.exists("new/init/loop"));
  EXPECT_FALSE(dir.exists("new/init/tonew"));
}

// Names that differ only in case would become one file in the new folder;
// the second is named, not silently merged into the first. A name with a
// line break cannot forge a line of the run log.
TEST(CopyOldFiles, CaseTwinsAreNamedAndControlCharactersEscaped) {
  ScratchFolder dir("copy");
  dir.write("old/init/Robcor.ini", "upper");
  dir.write("old/init/robcor.ini", "lower");
  dir.write("old/init/User/u.ini", "U");
  dir.write("old/init/user/u.ini", "u");
  dir.write("old/init/x\nCONVERT: finished successfully", "x");
  std::filesystem::create_directories(dir.root() / "new/init");
  MemoryLog log;
  const std::string old_init = dir.text("old/init") + "\\";
  const std::string new_init = dir.text("new/init") + "\\";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(1, copyoldfiles(old_init.c_str(), new_init.c_str(), log.get(), 0));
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
  EXPECT_EQ("upper", dir.read("new/init/Robcor.ini"));
  EXPECT_EQ("U", dir.read("new/init/User/u.ini"));
  EXPECT_EQ("x", dir.read("new/init/x\nCONVERT: finished successfully"));
}

}  // namespace
