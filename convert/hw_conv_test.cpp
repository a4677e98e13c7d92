// The serial section transfer on small files.
#include "convert/hw_conv.h"

#include <gtest/gtest.h>

#include "convert/test_support.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_dir.h"

namespace {

using convert_test::MemoryLog;
using platform::testing::TempDir;

// Each test gets a fresh folder and an in-memory log. The init paths end in a backslash, so a
// joined file name follows it, as in "old/init\hw_inf.ini".
class HwConvTest : public ::testing::Test {
 protected:
  std::string old_init() const { return (dir / "old/init") + "\\"; }
  std::string new_init() const { return (dir / "new/init") + "\\"; }
  std::int16_t run() {
    return hw_conv(old_init().c_str(), new_init().c_str(), log.get(),
                   log.events());
  }

  TempDir dir;
  MemoryLog log;
};

// The whole old section replaces the new one: COM3=LSV2 goes, while [CONFIG], [SAFETY] and the
// blank line stay. In serial.ini only CHAR_TIMEOUT changes, and RETRIES is kept.
TEST_F(HwConvTest, ReplacesSerialWholeAndSetsTheTimeOut) {
  dir.Write("old/init/hw_inf.ini", "[SERIAL]\r\nCOM1=3964R ; port\r\nBAUD=9600\r\n");
  dir.Write("new/init/hw_inf.ini",
            "[CONFIG]\r\nA=1\r\n\r\n[SERIAL]\r\nCOM3=LSV2\r\n\r\n[SAFETY]\r\nB=2\r\n");
  dir.Write("new/init/serial.ini", "[3964R]\r\nCHAR_TIMEOUT=1000\r\nRETRIES=3\r\n");
  EXPECT_EQ(0, run());
  EXPECT_EQ("[CONFIG]\r\nA=1\r\n\r\n[SERIAL]\r\nCOM1=3964R ; port\r\nBAUD=9600\r\n"
            "\r\n[SAFETY]\r\nB=2\r\n",
            dir.Read("new/init/hw_inf.ini"));
  EXPECT_EQ("[3964R]\r\nCHAR_TIMEOUT=500   ; msec\r\nRETRIES=3\r\n",
            dir.Read("new/init/serial.ini"));
  // The log is compared whole, so any extra or reordered line fails the test.
  EXPECT_EQ("\nCONVERT HW_INF: working on hw_inf.ini ...\n"
            "CONVERT HW_INF: copy section [SERIAL] from " + old_init() +
                "hw_inf.ini to " + new_init() + "hw_inf.ini\n"
            "CONVERT HW_INF: finished successfully\n"
            "CONVERT SERIAL: [3964R] CHAR_TIMEOUT = 500   ; msec\n",
            log.text());
}

// With no old [SERIAL], the new hw_inf.ini is untouched, and [3964R] is appended after
// serial.ini's existing section.
TEST_F(HwConvTest, MissingOldSectionWarnsAndStillSetsTheTimeOut) {
  dir.Write("old/init/hw_inf.ini", "[CONFIG]\r\nA=1\r\n");
  dir.Write("new/init/hw_inf.ini", "[SERIAL]\r\nCOM3=LSV2\r\n");
  dir.Write("new/init/serial.ini", "[LSV2]\r\nBAUD=1\r\n");
  EXPECT_EQ(0, run());
  EXPECT_EQ("[SERIAL]\r\nCOM3=LSV2\r\n", dir.Read("new/init/hw_inf.ini"));
  EXPECT_EQ("[LSV2]\r\nBAUD=1\r\n[3964R]\r\nCHAR_TIMEOUT=500   ; msec\r\n",
            dir.Read("new/init/serial.ini"));
  EXPECT_NE(std::string::npos,
            log.text().find("CONVERT HW_INF: warning: reading section SERIAL "
                            "failed (in file " + old_init() + "hw_inf.ini)\n"));
}

// An old hw_inf.ini that is there but cannot be read is not one without a
// [SERIAL] section: the step fails with the cause and changes nothing.
TEST_F(HwConvTest, AnUnreadableOldFileFailsTheStepWithItsCause) {
  dir.Write("old/init/hw_inf.ini", "[SERIAL]\r\nCOM1=ON\r\n");
  dir.Write("new/init/hw_inf.ini", "[SERIAL]\r\nCOM3=LSV2\r\n");
  dir.Write("new/init/serial.ini", "[LSV2]\r\nBAUD=1\r\n");
  platform::testing::FaultFileSystem faults;
  // The fault matches a substring of the path hw_conv builds, hence the mixed separators.
  faults.FailRead("old/init\\hw_inf.ini");
  ::testing::internal::CaptureStderr();
  {
    // The faults hold only inside this block, so the later reads see the real files.
    platform::ScopedFileSystem scope(faults);
    EXPECT_EQ(-1, run());
  }
  // The cause is built from the error's own Reason, so the test follows the platform's wording.
  const std::string cause =
      "cannot read " + old_init() + "hw_inf.ini: " +
      platform::Error(platform::Error::kHardIo, "").Reason();
  // Standard error carries the program prefix, while the log carries "ERROR:" instead.
  EXPECT_EQ("inilifter: CONVERT HW_INF: " + cause + "\n",
            ::testing::internal::GetCapturedStderr());
  EXPECT_TRUE(log.text().ends_with("CONVERT HW_INF: ERROR: " + cause + "\n"))
      << log.text();
  EXPECT_EQ("[SERIAL]\r\nCOM3=LSV2\r\n", dir.Read("new/init/hw_inf.ini"));
  EXPECT_EQ("[LSV2]\r\nBAUD=1\r\n", dir.Read("new/init/serial.ini"));
}

TEST_F(HwConvTest, AFailedWriteOfTheNewFileSaysItsCause) {
  dir.Write("old/init/hw_inf.ini", "[SERIAL]\r\nCOM1=ON\r\n");
  dir.Write("new/init/hw_inf.ini", "[SERIAL]\r\nCOM3=LSV2\r\n");
  platform::testing::FaultFileSystem faults;
  // The error comes from the flush rather than from the section write, while standard error names
  // the access-denied cause. The file stays unchanged.
  faults.FailWrite("new/init\\hw_inf.ini");
  ::testing::internal::CaptureStderr();
  {
    platform::ScopedFileSystem scope(faults);
    EXPECT_EQ(-1, run());
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ("inilifter: CONVERT HW_INF: cannot write " + new_init() +
                "hw_inf.ini: " +
                platform::Error(platform::Error::kAccessDenied, "").Reason() +
                "\n",
            said);
  EXPECT_TRUE(log.text().ends_with(
      "CONVERT HW_INF: ERROR: flushing WritePrivate... failed\n"))
      << log.text();
  EXPECT_EQ("[SERIAL]\r\nCOM3=LSV2\r\n", dir.Read("new/init/hw_inf.ini"));
}

// With no serial.ini, the log ends at the hw_inf.ini verdict, with no CONVERT SERIAL line.
TEST_F(HwConvTest, NoNewSerialFileIsNotCreated) {
  dir.Write("old/init/hw_inf.ini", "[SERIAL]\r\nCOM1=ON\r\n");
  dir.Write("new/init/hw_inf.ini", "[SERIAL]\r\n");
  EXPECT_EQ(0, run());
  EXPECT_FALSE(dir.Exists("new/init/serial.ini"));
  EXPECT_TRUE(log.text().ends_with("CONVERT HW_INF: finished successfully\n"));
}

TEST_F(HwConvTest, ASerialSectionTooLargeForItsBufferIsNotWrittenCut) {
  std::string big = "[SERIAL]\r\n";
  // Each line holds 15 to 18 characters of key=value, 52,890 in all without line ends. That is
  // beyond the 32767-character section buffer, so the read comes back cut.
  for (int i = 0; i < 3000; ++i) big += "KEY" + std::to_string(i) + "=0123456789\r\n";
  dir.Write("old/init/hw_inf.ini", big);
  const std::string before = "[SERIAL]\r\nCOM3=LSV2\r\n";
  dir.Write("new/init/hw_inf.ini", before);
  dir.Write("new/init/serial.ini", "[3964R]\r\n");
  EXPECT_EQ(-1, run());
  // The step stops before any write, so neither new file changes.
  EXPECT_EQ(before, dir.Read("new/init/hw_inf.ini"));
  EXPECT_EQ("[3964R]\r\n", dir.Read("new/init/serial.ini"));
  EXPECT_TRUE(log.text().ends_with("CONVERT HW_INF: ERROR: section SERIAL too large "
                                   "(in file " + old_init() + "hw_inf.ini)\n"));
}

TEST_F(HwConvTest, AReadOnlyNewFileFailsTheStepAtTheWrite) {
  dir.Write("old/init/hw_inf.ini", "[SERIAL]\r\nCOM1=ON\r\n");
  dir.Write("new/init/hw_inf.ini", "[SERIAL]\r\n");
  // Read-only makes the section write itself fail, so the error is the "writing section" one, not
  // the flush one.
  std::filesystem::permissions(dir / "new/init/hw_inf.ini",
                               std::filesystem::perms::owner_read);
  EXPECT_EQ(-1, run());
  EXPECT_TRUE(log.text().ends_with("CONVERT HW_INF: ERROR: writing section SERIAL "
                                   "failed (in file " + new_init() +
                                   "hw_inf.ini)\n"));
}

TEST_F(HwConvTest, APathTooLongForItsFileNameFailsTheStep) {
  // 256 characters exceed the 254-character limit. The old path is joined first, so the
  // destination path never matters.
  const std::string source = std::string(245, 'a') + "\\";  // + hw_inf.ini = 256
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(-1, hw_conv(source.c_str(), new_init().c_str(), log.get(),
                        log.events()));
  // Standard error names it too: a long path is the user's to shorten.
  EXPECT_EQ("inilifter: CONVERT HW_INF: path too long (at most 254 "
            "characters): " + source + "hw_inf.ini\n",
            ::testing::internal::GetCapturedStderr());
  // Nothing follows the opening line but the error, because no file was opened.
  EXPECT_EQ("\nCONVERT HW_INF: working on hw_inf.ini ...\n"
            "CONVERT HW_INF: ERROR: path too long (at most 254 characters): " +
                source + "hw_inf.ini\n",
            log.text());
}

}  // namespace
