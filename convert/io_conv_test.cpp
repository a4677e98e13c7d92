// The I/O configuration step on small init folders.
#include "convert/io_conv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/test_support.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_dir.h"

namespace {

using convert_test::MemoryLog;
using platform::testing::TempDir;

// Each driver reads its own old section, so [mfc] feeds MFC, [can] feeds DEVNET and [SENSOR] feeds
// LIBO. Headers and keys are upper-cased before conversion, so the indented "portin1" and the
// tab-led "portin10" still convert. "PORTIN3=d,1" keeps its lower-case type letter and becomes a
// wrong entry.
constexpr const char* kOldIoInf =
    "; I/O assignment of the cell\r\n"
    "[mfc]   ; main board\r\n"
    "  portin1 = D,5   ; start button\r\n"
    "BOARD=1\r\n"
    "\r\n"
    "PORTOUT2=A,3,1,9,4\r\n"
    "NAME=A[1]\r\n"
    "PORTIN3=d,1\r\n"
    "PORTOUT4=D,2\r\n"
    "[can]\r\n"
    "\tportin10=D,7\r\n"
    "[SENSOR]\r\n"
    "; only comments and other entries\r\n"
    "TYPE=LASER\r\n";

// The stale [END SECTION] with OLD=1 must vanish and reappear empty at the end. The old [MFC] body
// INW0=0 must be replaced, and the empty INTERBUS value counts as not listed.
constexpr const char* kNewIoSys =
    "[DRIVERS]\r\n"
    "MFC=mfc.o\r\n"
    "INTERBUS=\r\n"
    "DEVNET=devnet.o\r\n"
    "LIBO=libo.o\r\n"
    "\r\n"
    "[END SECTION]\r\n"
    "OLD=1\r\n"
    "\r\n"
    "[MFC]\r\n"
    "INW0=0\r\n";

class IoConvTest : public ::testing::Test {
 protected:
  // io_conv appends the file name straight to the folder it is given, so each folder ends in a
  // backslash. old_file and new_file join the same way so that log lines can be compared.
  std::string old_init() const { return (dir / "old/init") + "\\"; }
  std::string new_init() const { return (dir / "new/init") + "\\"; }
  std::string old_file() const { return old_init() + "io_inf.ini"; }
  std::string new_file() const { return new_init() + "iosys.ini"; }
  std::int16_t run() {
    return io_conv(old_init().c_str(), new_init().c_str(), 0, log.get(),
                   log.events());
  }
  // This is the first log line of a pass that opened the old file. The missing-file and
  // path-length cases never write it.
  std::string convert_file_line() const {
    return "\nCONVERT IO_INF: convert file \"" + old_file() + "\" to\"" +
           new_file() + "\"\n\n";
  }

  TempDir dir;
  MemoryLog log;
};

// Trace of the first port line: "PORTIN1=D,5   ; start button" has key 1, giving 2*1-2 = 0, and
// number 5, giving 2*5-2 = 8. That yields INW8=0 followed by the text behind the 5.
// PORTOUT2=A,3,1,9,4 keeps 3 and 2, then the first and third of 1,9,4.
TEST_F(IoConvTest, ConvertsTheListedDriverSections) {
  dir.Write("old/init/io_inf.ini", kOldIoInf);
  dir.Write("new/init/iosys.ini", kNewIoSys);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"),
            "[DRIVERS]\r\n"
            "MFC=mfc.o\r\n"
            "INTERBUS=\r\n"
            "DEVNET=devnet.o\r\n"
            "LIBO=libo.o\r\n"
            "\r\n"
            "[MFC]\r\n"
            "INW8=0   ; start button\r\n"
            "\r\n"
            "ANOUT3=2,1,4\r\n"
            "\r\n"
            "OUTW2=6\r\n"
            "[DEVNET]\r\n"
            "INW12=18\r\n"
            "[LIBO]\r\n"
            "; only comments and other entries\r\n"
            "[END SECTION]\r\n");
  // Six driver names are checked in a fixed order, whether or not the new file lists them. The
  // "found" counts match the lengths of "mfc.o", "devnet.o" and "libo.o" (5, 8 and 6). The
  // wrong-entry warning appears inside the MFC section, where the line is converted.
  EXPECT_EQ(log.text(),
            convert_file_line() +
                "CONVERT IO_INF: new entry 0: MFC found 5\n"
                "CONVERT IO_INF: new entry INTERBUS not found\n"
                "CONVERT IO_INF: new entry 1: DEVNET found 8\n"
                "CONVERT IO_INF: new entry 2: LIBO found 6\n"
                "CONVERT IO_INF: new entry FIPIO not found\n"
                "CONVERT IO_INF: new entry SBIP not found\n"
                "CONVERT IO_INF: new section END SECTION deleted\n"
                "CONVERT IO_INF: Sections to Convert: 3\n"
                "CONVERT IO_INF: Section to Convert: MFC\n"
                "CONVERT IO_INF: warning: wrong entry in io_inf.ini\n"
                "                Section: MFC\n"
                "                         PORTIN3=d,1\n"
                "CONVERT IO_INF: Section to Convert: CAN\n"
                "CONVERT IO_INF: Section to Convert: SENSOR\n"
                "CONVERT IO_INF: section END SECTION created\n"
                "CONVERT IO_INF: finished successfully\n");
}

// With no driver value set, no section is converted. [END SECTION] is still moved from the top to
// the end without its OLD=1 entry, and [MFC] X=1 is kept as it was.
TEST_F(IoConvTest, NoListedDriverStillRenewsEndSection) {
  dir.Write("old/init/io_inf.ini", kOldIoInf);
  dir.Write("new/init/iosys.ini",
            "[END SECTION]\r\nOLD=1\r\n[DRIVERS]\r\nMFC=\r\n[MFC]\r\nX=1\r\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"),
            "[DRIVERS]\r\nMFC=\r\n[MFC]\r\nX=1\r\n[END SECTION]\r\n");
  EXPECT_EQ(log.text(),
            convert_file_line() +
                "CONVERT IO_INF: new entry MFC not found\n"
                "CONVERT IO_INF: new entry INTERBUS not found\n"
                "CONVERT IO_INF: new entry DEVNET not found\n"
                "CONVERT IO_INF: new entry LIBO not found\n"
                "CONVERT IO_INF: new entry FIPIO not found\n"
                "CONVERT IO_INF: new entry SBIP not found\n"
                "CONVERT IO_INF: new section END SECTION deleted\n"
                "CONVERT IO_INF: Sections to Convert: 0\n"
                "CONVERT IO_INF: section END SECTION created\n"
                "CONVERT IO_INF: finished successfully\n");
}

// FIPIO is listed but the old file has no [FIPIO], so its existing KEEP=1 stays. SBIP still
// converts after the warning: PORTIN1=D,1 gives 2*1-2 = 0 on both sides.
TEST_F(IoConvTest, AMissingOldSectionIsWarnedAndLeftAlone) {
  dir.Write("old/init/io_inf.ini", "[SBIP]\r\nPORTIN1=D,1\r\n");
  dir.Write("new/init/iosys.ini",
            "[DRIVERS]\r\nFIPIO=1\r\nSBIP=1\r\n[FIPIO]\r\nKEEP=1\r\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"),
            "[DRIVERS]\r\nFIPIO=1\r\nSBIP=1\r\n[FIPIO]\r\nKEEP=1\r\n"
            "[SBIP]\r\nINW0=0\r\n[END SECTION]\r\n");
  EXPECT_NE(log.text().find("CONVERT IO_INF: Section to Convert: FIPIO\n"
                            "CONVERT IO_INF: warning: Section [FIPIO] not "
                            "found in " + old_file() + "\n"
                            "CONVERT IO_INF: Section to Convert: SBIP\n"),
            std::string::npos);
  EXPECT_TRUE(log.text().ends_with("CONVERT IO_INF: finished successfully\n"));
}

// A missing old file logs one error line and returns 0. It never touches iosys.ini, so the new
// file must be byte for byte unchanged.
TEST_F(IoConvTest, AMissingOldFileIsNoFailure) {
  dir.Write("new/init/iosys.ini", kNewIoSys);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"), kNewIoSys);
  EXPECT_EQ(log.text(), "CONVERT IO_INF: ERROR: opening " + old_file() +
                            " failed, file not found\n");
}

// A read failure shows up as a failed open, without "file not found", and here it fails the step.
TEST_F(IoConvTest, AnUnreadableOldFileFailsTheStep) {
  dir.Write("old/init/io_inf.ini", kOldIoInf);
  dir.Write("new/init/iosys.ini", kNewIoSys);
  platform::testing::FaultFileSystem faults;
  faults.FailRead("io_inf.ini");
  platform::ScopedFileSystem scope(faults);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(log.text(),
            "CONVERT IO_INF: ERROR: opening " + old_file() + " failed\n");
}

// "[CAN" has no closing bracket, so normalising stops. The -4 is the status of that error, and
// nothing reaches the new file.
TEST_F(IoConvTest, AMalformedOldFileFailsTheStep) {
  dir.Write("old/init/io_inf.ini", "[MFC]\r\nPORTIN1=D,1\r\n[CAN\r\n");
  dir.Write("new/init/iosys.ini", kNewIoSys);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"), kNewIoSys);
  EXPECT_EQ(log.text(),
            "CONVERT IO_INF: ERROR: reading " + old_file() + " failed -4\n");
}

// Deleting [END SECTION] is the first write to the new file. With the file read-only, the failure
// is reported twice, first for the delete and then for the [DRIVERS] analysis around it.
TEST_F(IoConvTest, AReadOnlyNewFileFailsAtTheDelete) {
  dir.Write("old/init/io_inf.ini", kOldIoInf);
  dir.Write("new/init/iosys.ini", kNewIoSys);
  std::filesystem::permissions(dir / "new/init/iosys.ini",
                               std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"), kNewIoSys);
  EXPECT_TRUE(log.text().ends_with(
      "CONVERT IO_INF: new entry SBIP not found\n"
      "CONVERT IO_INF: ERROR: deleting new section END SECTION failed\n"
      "CONVERT IO_INF: ERROR: analysing section [DRIVERS] failed\n"));
}

// Every section is converted before the failing write, which is why SENSOR appears in the log just
// before the LIBO failure.
TEST_F(IoConvTest, AReadOnlyNewFileFailsAtTheSectionWrite) {
  // Without an [END SECTION] there is nothing to delete; the first driver
  // section is the first write.
  dir.Write("old/init/io_inf.ini", kOldIoInf);
  const std::string before = "[DRIVERS]\r\nLIBO=1\r\n";
  dir.Write("new/init/iosys.ini", before);
  std::filesystem::permissions(dir / "new/init/iosys.ini",
                               std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"), before);
  EXPECT_TRUE(log.text().ends_with(
      "CONVERT IO_INF: Section to Convert: SENSOR\n"
      "CONVERT IO_INF: writing section LIBO failed\n"
      "CONVERT IO_INF: ERROR: creating section [ROUTING] failed (fprintf "
      "failed)\n"));
}

// The delete is logged as done, but the file keeps its old text. The change is held until the
// flush, and the step fails when that flush fails.
TEST_F(IoConvTest, AFailedFlushFailsTheStep) {
  dir.Write("old/init/io_inf.ini", kOldIoInf);
  dir.Write("new/init/iosys.ini", kNewIoSys);
  platform::testing::FaultFileSystem faults;
  faults.FailWrite("iosys.ini");
  platform::ScopedFileSystem scope(faults);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"), kNewIoSys);
  EXPECT_TRUE(log.text().ends_with(
      "CONVERT IO_INF: new section END SECTION deleted\n"
      "CONVERT IO_INF: ERROR: flushing WritePrivate... failed\n"
      "CONVERT IO_INF: ERROR: analysing section [DRIVERS] failed\n"));
}

TEST_F(IoConvTest, ASectionOverTheOldSectionTextIsWrittenWhole) {
  // 3000 port lines make about 36,000 bytes of section text.
  std::string old_text = "[MFC]\r\n";
  std::string expected = "[DRIVERS]\r\nMFC=1\r\n[MFC]\r\n";
  for (int i = 1; i <= 3000; ++i) {
    old_text += "PORTIN" + std::to_string(i) + "=D,1 ;x\r\n";
    expected += "INW0=" + std::to_string(2 * i - 2) + " ;x\r\n";
  }
  expected += "[END SECTION]\r\n";
  // This guarantees the written text really exceeds the size the test is named after.
  ASSERT_GT(expected.size(), 32768u + 40);
  dir.Write("old/init/io_inf.ini", old_text);
  dir.Write("new/init/iosys.ini", "[DRIVERS]\r\nMFC=1\r\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(dir.Read("new/init/iosys.ini"), expected);
}

// The fitting path is 245 characters plus the 10 of "io_inf.ini", which makes 255. One more "o"
// makes 256, which is refused with -1.
TEST_F(IoConvTest, APathTooLongForItsBufferFailsTheStep) {
  // 245 characters and "io_inf.ini" fill the 255 characters; one more does
  // not fit.
  const std::string fits(244, 'o');
  const std::string source = fits + "\\";
  EXPECT_EQ(io_conv(source.c_str(), new_init().c_str(), 0, log.get(),
                    log.events()),
            0);
  EXPECT_EQ(log.text(), "CONVERT IO_INF: ERROR: opening " + source +
                            "io_inf.ini failed, file not found\n");

  // A fresh log keeps the second call's text apart from the first call's.
  MemoryLog second;
  const std::string too_long = fits + "o\\";
  EXPECT_EQ(io_conv(too_long.c_str(), new_init().c_str(), 0, second.get(),
                    second.events()),
            -1);
  EXPECT_EQ(second.text(),
            "CONVERT IO_INF: ERROR: path too long (at most 255 characters): " +
                too_long + "io_inf.ini\n");
}

}  // namespace
