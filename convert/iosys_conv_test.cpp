// The I/O system section transfer on small files.
#include "convert/iosys_conv.h"

#include <gtest/gtest.h>

#include "convert/test_support.h"
#include "platform/file_system.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_dir.h"
#include "profile/profile_cache.h"

namespace {

using convert_test::MemoryLog;
using platform::testing::TempDir;

// Runs iosys_conv on iosys.ini files written under a temporary folder, then checks the new file's
// bytes and the log lines. The fixture gives both init folders a trailing backslash, and the step
// joins "iosys.ini" onto that. The cases cover kept sections, a missing old file, a name list far
// past its starting size, a section that does not fit, an unreadable old file, a read-only new
// file and one failing write. Each fault case swaps in its file system only for the span of the
// run.
class IosysConvTest : public ::testing::Test {
 protected:
  std::string old_init() const { return (dir / "old/init") + "\\"; }
  std::string new_init() const { return (dir / "new/init") + "\\"; }
  // Passes the log's events so that the step's errors can be checked through the log as well.
  std::int16_t run() {
    return iosys_conv(old_init().c_str(), new_init().c_str(), log.get(),
                      log.events());
  }

  TempDir dir;
  MemoryLog log;
};

TEST_F(IosysConvTest, CarriesSectionsKeepsTheListedOnesAndEndsWithEndSection) {
  // "[Drivers]", "[end section]" and "[config]" match kept names without regard to case, so none
  // of their old values reach the new file. [EMPTY] has no entries, so it is written empty and
  // drops X=1.
  dir.Write("old/init/iosys.ini",
            "[Drivers]\r\nMFC=old\r\n[MFC]\r\nINW0=2,0\r\n[USER]\r\nA=1\r\n"
            "[EMPTY]\r\n[end section]\r\nOLD=1\r\n[config]\r\nC=9\r\n");
  dir.Write("new/init/iosys.ini",
            "[DRIVERS]\r\nMFC=new\r\n\r\n[END SECTION]\r\nMARK=1\r\n\r\n"
            "[MFC]\r\nINW0=0,0\r\n\r\n[EMPTY]\r\nX=1\r\n\r\n[CONFIG]\r\nC=1\r\n");
  EXPECT_EQ(0, run());
  // A section the new file lacks, here [USER], is appended after the present ones. [END SECTION],
  // deleted before the walk, comes back last with its MARK=1.
  EXPECT_EQ("[DRIVERS]\r\nMFC=new\r\n\r\n"
            "[MFC]\r\nINW0=2,0\r\n\r\n[EMPTY]\r\n\r\n[CONFIG]\r\nC=1\r\n"
            "[USER]\r\nA=1\r\n[END SECTION]\r\nMARK=1\r\n",
            dir.Read("new/init/iosys.ini"));
  EXPECT_EQ("CONVERT IO_SYS: sections found and stored\n"
            "CONVERT IO_SYS: section [END SECTION] read\n"
            "CONVERT IO_SYS: section [END SECTION] deleted\n"
            "CONVERT IO_SYS: section [DRIVERS] NOT copied\n"
            "CONVERT IO_SYS: section [MFC] read\n"
            "CONVERT IO_SYS: section [MFC] written\n"
            "CONVERT IO_SYS: section [USER] read\n"
            "CONVERT IO_SYS: section [USER] written\n"
            "CONVERT IO_SYS: no entry in section [EMPTY] found\n"
            "CONVERT IO_SYS: section [EMPTY] written\n"
            "CONVERT IO_SYS: section [END SECTION] NOT copied\n"
            "CONVERT IO_SYS: section [CONFIG] NOT copied\n"
            "CONVERT IO_SYS: section [END SECTION] created\n"
            "CONVERT IO_SYS: finished successfully\n\n",
            log.text());
}

TEST_F(IosysConvTest, MissingOldFileLeavesTheNewFileUntouched) {
  const std::string before = "[MFC]\nA=1\n[END SECTION]\nX=1\n[LAST]\n";
  dir.Write("new/init/iosys.ini", before);
  // With no sections found, iosys_conv returns 0 before it reads or deletes [END SECTION].
  EXPECT_EQ(0, run());
  EXPECT_EQ(before, dir.Read("new/init/iosys.ini"));
  EXPECT_EQ("CONVERT IO_SYS: no file " + old_init() + "iosys.ini or no sections "
            "found in " + old_init() + "iosys.ini\n",
            log.text());
}

TEST_F(IosysConvTest, CarriesAnyNumberOfSections) {
  // Far more names than a 4000-byte name list holds.
  std::string old_file;
  // The names total 25890 bytes with their terminators, so the 4000-byte list doubles to 8000,
  // 16000 and then 32000 before it holds them.
  for (int i = 0; i < 1500; ++i) {
    old_file += "[SITE_SECTION_" + std::to_string(i) + "]\r\nV=" + std::to_string(i) + "\r\n";
  }
  dir.Write("old/init/iosys.ini", old_file);
  dir.Write("new/init/iosys.ini", "[END SECTION]\r\n");
  EXPECT_EQ(0, run());
  EXPECT_EQ(old_file + "[END SECTION]\r\n", dir.Read("new/init/iosys.ini"));
}

TEST_F(IosysConvTest, ASectionTooLargeStopsTheStep) {
  std::string big = "[A]\r\nK=1\r\n[BIG]\r\n";
  // Each entry takes 13 to 16 bytes with its terminator, 49890 in all, which is well past the
  // 32767-byte section buffer.
  for (int i = 0; i < 3000; ++i) {
    big.append("K").append(std::to_string(i)).append("=0123456789\r\n");
  }
  dir.Write("old/init/iosys.ini", big);
  dir.Write("new/init/iosys.ini", "[END SECTION]\r\nE=1\r\n");
  EXPECT_EQ(-1, run());
  profile::FlushAll();  // what the run does before it ends
  // [A] was written before [BIG] stopped the walk, and the deleted [END SECTION] is never
  // restored.
  EXPECT_EQ("[A]\r\nK=1\r\n", dir.Read("new/init/iosys.ini"));
  EXPECT_TRUE(log.text().ends_with(
      "CONVERT IO_SYS: section [BIG] read\n"
      "CONVERT IO_SYS: buffer too small for section [BIG]\n"));
}

// An old file that is there but cannot be read (held, no permission) is
// not a missing one: the step fails with the cause and changes nothing.
TEST_F(IosysConvTest, AnUnreadableOldFileFailsTheStepWithItsCause) {
  dir.Write("old/init/iosys.ini", "[USER_IO]\r\nA=1\r\n");
  const std::string before = "[USER_IO]\r\nA=0\r\n[END SECTION]\r\n";
  dir.Write("new/init/iosys.ini", before);
  platform::testing::FaultFileSystem faults;
  // The path has the backslash that the fixture's folder puts before "iosys.ini".
  faults.FailRead("old/init\\iosys.ini");
  ::testing::internal::CaptureStderr();
  {
    platform::ScopedFileSystem scope(faults);
    EXPECT_EQ(-1, run());
  }
  const std::string cause =
      "cannot read " + old_init() + "iosys.ini: " +
      platform::Error(platform::Error::kHardIo, "").Reason();
  // The same cause goes to stderr with the program prefix and to the log after "ERROR:".
  EXPECT_EQ("inilifter: CONVERT IO_SYS: " + cause + "\n",
            ::testing::internal::GetCapturedStderr());
  EXPECT_EQ("CONVERT IO_SYS: ERROR: " + cause + "\n", log.text());
  EXPECT_EQ(before, dir.Read("new/init/iosys.ini"));
}

TEST_F(IosysConvTest, AReadOnlyNewFileFailsAtTheDelete) {
  dir.Write("old/init/iosys.ini", "[A]\r\nK=1\r\n");
  dir.Write("new/init/iosys.ini", "[END SECTION]\r\n");
  // The delete of [END SECTION] is the step's first write, so it fails before any section is
  // carried.
  std::filesystem::permissions(dir / "new/init/iosys.ini",
                               std::filesystem::perms::owner_read);
  EXPECT_EQ(-1, run());
  EXPECT_EQ("[END SECTION]\r\n", dir.Read("new/init/iosys.ini"));
  EXPECT_TRUE(log.text().ends_with(
      "CONVERT IO_SYS: ERROR: deleting section [END SECTION] failed\n"));
}

// Refuses the n-th write check only (each write call on a file without
// unwritten edits asks CanWrite once).
class NthWriteFails : public platform::FileSystemWrapper {
 public:
  explicit NthWriteFails(int n)
      : FileSystemWrapper(platform::HostFileSystem()), n_(n) {}
  bool CanWrite(const std::string& path) override {
    // Every check is counted, so only call n_ is refused and the others go to the host.
    return ++calls_ != n_ && target_.CanWrite(path);
  }

 private:
  int n_;
  int calls_ = 0;
};

TEST_F(IosysConvTest, ASectionThatCannotBeWrittenFailsTheStepAfterTheWalk) {
  dir.Write("old/init/iosys.ini", "[A]\r\nK=1\r\n[B]\r\nK=2\r\n");
  dir.Write("new/init/iosys.ini", "[END SECTION]\r\nE=1\r\n");
  NthWriteFails faulty(2);  // 1: the delete of [END SECTION], 2: [A]
  {
    platform::ScopedFileSystem scoped(faulty);
    EXPECT_EQ(-1, run());
  }
  // [A] is lost while [B] is still written, because a failed write is only counted and the walk
  // goes on.
  EXPECT_EQ("[B]\r\nK=2\r\n[END SECTION]\r\nE=1\r\n",
            dir.Read("new/init/iosys.ini"));
  EXPECT_TRUE(log.text().ends_with(
      "CONVERT IO_SYS: writing section [A] failed\n"
      "CONVERT IO_SYS: section [B] read\n"
      "CONVERT IO_SYS: section [B] written\n"
      "CONVERT IO_SYS: section [END SECTION] created\n"
      "CONVERT IO_SYS: ERROR: 1 section(s) not written\n\n"));
}

}  // namespace
