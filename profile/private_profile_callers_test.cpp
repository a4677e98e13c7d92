// The call sequences the conversion steps and the settings transfer make,
// and the cache's promises: write failures at the write call, flush results,
// stale files re-read, pending edits written at exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/env.h"
#include "platform/testing/fault_file_system.h"
#include "profile/ini_cache.h"
#include "profile/private_profile.h"
#include "profile/profile_cache.h"
#include "profile/profile_test_support.h"

namespace {

using namespace std::string_literals;
using profile::GetPrivateProfileSectionA;
using profile::GetPrivateProfileSectionNamesA;
using profile::GetPrivateProfileStringA;
using profile::WritePrivateProfileSectionA;
using profile::WritePrivateProfileStringA;
using profile_test::List;
using profile_test::ProfileTempDir;

// TransferBuffersAtTheirLimits traces the cut rules against kTransferBuffer: a cut list returns
// size - 2 and a cut value returns size - 1.
constexpr std::uint32_t kSectionBuffer = 32767;   // serial and I/O system steps
constexpr std::uint32_t kTransferBuffer = 10000;  // settings transfer

// With all three names null and a file given, this writes that file's pending edits. Unlike the
// other writes it returns 0 on success, so tests expect Flush(...) == 0.
int Flush(const std::string& file) {
  return WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
}

// Copies a section into a file whose section of that name differs in case, then sets a value that
// looks as if it holds a comment, and checks both on disk.
TEST(ProfileCallers, SerialSectionReplacedAndFlushed) {
  ProfileTempDir s;
  s.Write("old.ini", "[SERIAL]\r\nPORT = 1\r\n; old comment\r\nBAUD=9600\r\n");
  s.Write("new.ini",
          "[HW]\r\nA=1\r\n\r\n[serial]\r\nPORT=2\r\nONLY_NEW=1\r\n\r\n"
          "[OTHER]\r\nB=2\r\n");
  s.Write("serial.ini", "[3964R]\nCHAR_TIMEOUT=200\nOTHER=1\n");
  std::string old_file = s / "old.ini", new_file = s / "new.ini",
              serial = s / "serial.ini";

  std::vector<char> buffer(kSectionBuffer);
  // The result is 31 because the list holds entries as key=value with the blanks around "="
  // dropped: "PORT=1" is 7 bytes with its NUL, "; old comment" is 14 and "BAUD=9600" is 10.
  EXPECT_EQ(GetPrivateProfileSectionA("SERIAL", buffer.data(), kSectionBuffer,
                                      old_file.c_str()),
            31u);
  // The filled buffer is already in list form, with a second NUL after its last line, so it goes
  // back unchanged as the new section's text.
  EXPECT_NE(
      WritePrivateProfileSectionA("SERIAL", buffer.data(), new_file.c_str()),
      0);
  EXPECT_EQ(Flush(new_file), 0);
  // The section keeps the new file's spelling "[serial]" and its place. ONLY_NEW goes with the old
  // lines, the comment line arrives, and the blank line before [OTHER] stays.
  EXPECT_EQ(s.Read("new.ini"),
            "[HW]\r\nA=1\r\n\r\n[serial]\r\nPORT=1\r\n; old comment\r\n"
            "BAUD=9600\r\n\r\n[OTHER]\r\nB=2\r\n");

  // Everything after "=" is the value, "; msec" included; no comment is cut off an entry line.
  EXPECT_NE(WritePrivateProfileStringA("3964R", "CHAR_TIMEOUT", "500   ; msec",
                                       serial.c_str()),
            0);
  EXPECT_EQ(Flush(serial), 0);
  // The rewritten line takes the file's LF line ends, as its neighbours have.
  EXPECT_EQ(s.Read("serial.ini"),
            "[3964R]\nCHAR_TIMEOUT=500   ; msec\nOTHER=1\n");
  // Dropping the cache makes the next read parse the flushed bytes from disk instead of reusing
  // the edited document.
  profile::DropCacheForTesting();
  char value[64];
  // 12 is the length of "500   ; msec" with its inner blanks.
  EXPECT_EQ(GetPrivateProfileStringA("3964R", "CHAR_TIMEOUT", "", value,
                                     sizeof value, serial.c_str()),
            12u);
  EXPECT_STREQ(value, "500   ; msec");
}

// Mirrors the I/O system step: delete the closing section, rewrite the driver sections, then write
// the closing section again so that it ends up last.
TEST(ProfileCallers, DriverSectionsWrittenAndEndSectionMovedLast) {
  ProfileTempDir s;
  s.Write("iosys.ini",
          "[DRIVERS]\r\nDEVNET=1\r\nLIBO=1\r\n\r\n[DEVNET]\r\nOLD=1\r\n\r\n"
          "[END SECTION]\r\nX=1\r\n");
  std::string file = s / "iosys.ini";

  // The delete removes the header and its line; the blank line that ended [DEVNET] stays as that
  // section's last line.
  EXPECT_NE(WritePrivateProfileSectionA("END SECTION", nullptr, file.c_str()),
            0);
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(s.Read("iosys.ini"),
            "[DRIVERS]\r\nDEVNET=1\r\nLIBO=1\r\n\r\n[DEVNET]\r\nOLD=1\r\n\r\n");

  // One string of CR LF lines, as the port conversion assembles a body.
  std::string devnet = "; converted\r\nINW1=1,2\r\n\r\nOUTW1=3,4\r\n\0\0"s;
  // Each body is one string that its CR LF breaks split into lines, the blank line kept; the
  // "\0\0" of the std::string literal ends the list.
  std::string libo = "ANIN1=5\r\n\0\0"s;
  // DEVNET exists and is replaced in place; LIBO is missing and is appended after the last
  // section.
  EXPECT_NE(WritePrivateProfileSectionA("DEVNET", devnet.c_str(), file.c_str()),
            0);
  EXPECT_NE(WritePrivateProfileSectionA("LIBO", libo.c_str(), file.c_str()), 0);
  // "\0\0" is an empty list, so the section is created with no lines and only its header is
  // written, after LIBO.
  EXPECT_NE(WritePrivateProfileSectionA("END SECTION", "\0\0", file.c_str()),
            0);
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(s.Read("iosys.ini"),
            "[DRIVERS]\r\nDEVNET=1\r\nLIBO=1\r\n\r\n[DEVNET]\r\n; converted\r\n"
            "INW1=1,2\r\n\r\nOUTW1=3,4\r\n\r\n[LIBO]\r\nANIN1=5\r\n"
            "[END SECTION]\r\n");

  char names[4000];
  // The count is 32: "DRIVERS" is 8, "DEVNET" 7, "LIBO" 5 and "END SECTION" 12, each with its NUL.
  // The final NUL is not counted.
  EXPECT_EQ(GetPrivateProfileSectionNamesA(names, sizeof names, file.c_str()),
            32u);
  // Reading 33 bytes takes in the closing NUL as well.
  EXPECT_EQ(std::string(names, 33), "DRIVERS\0DEVNET\0LIBO\0END SECTION\0\0"s);
}

// Each round deletes the closing section and writes it again under a name that differs only in
// case. After 300 rounds exactly one copy must remain, at the end.
TEST(ProfileCallers, RepeatedDeleteAndAppendKeepsOneSectionLast) {
  ProfileTempDir s;
  s.Write("iosys.ini", "[A]\r\na=1\r\n[END SECTION]\r\n[B]\r\nb=1\r\n");
  std::string file = s / "iosys.ini";
  // Enough rounds to sweep the deleted sections more than once.
  for (int round = 0; round < 300; ++round) {
    ASSERT_NE(WritePrivateProfileSectionA("END SECTION", nullptr, file.c_str()),
              0);
    // The std::string literal keeps both NULs, so the body reaches the call in list form.
    std::string body = "n=" + std::to_string(round) + "\0\0"s;
    ASSERT_NE(
        WritePrivateProfileSectionA("End Section", body.c_str(), file.c_str()),
        0);
  }
  EXPECT_EQ(Flush(file), 0);
  // The header takes the spelling of the last write, "End Section", and holds only the line from
  // round 299.
  EXPECT_EQ(s.Read("iosys.ini"),
            "[A]\r\na=1\r\n[B]\r\nb=1\r\n[End Section]\r\nn=299\r\n");
}

// Reads lists and values whose sizes sit one byte either side of the 10000-byte transfer buffer,
// then runs the transfer's write and flush.
TEST(ProfileCallers, TransferBuffersAtTheirLimits) {
  ProfileTempDir s;
  // Lines whose list (line + NUL) is 9998, 9999 and 10000 bytes.
  std::string file_bytes;
  for (std::size_t n : {9997u, 9998u, 9999u}) {
    file_bytes +=
        "[L" + std::to_string(n) + "]\r\n" + std::string(n, 'k') + "\r\n";
  }
  file_bytes += "[V]\r\nv9998=" + std::string(9998, 'v') +
                "\r\nv9999=" + std::string(9999, 'v') + "\r\n";
  s.Write("list.ini", file_bytes);
  std::string file = s / "list.ini";
  std::vector<char> buffer(kTransferBuffer);

  // For L9997 the list is 9997 + 1 = 9998 bytes, which is under 10000, so it is copied whole. It
  // returns 9998, the same count a cut list returns (10000 - 2).
  EXPECT_EQ(GetPrivateProfileSectionA("L9997", buffer.data(), kTransferBuffer,
                                      file.c_str()),
            9998u);  // fits, yet reads as the cut mark
  // For L9998 the list is 9999 bytes, still under 10000, and it is copied whole. The item's NUL
  // lands at index 9998 and the closing NUL at 9999.
  EXPECT_EQ(GetPrivateProfileSectionA("L9998", buffer.data(), kTransferBuffer,
                                      file.c_str()),
            9999u);
  EXPECT_EQ(buffer[9998], '\0');
  EXPECT_EQ(buffer[9999], '\0');
  // For L9999 the list is 10000 bytes and does not fit, so 10000 - 2 = 9998 bytes are kept. One
  // 'k' is cut and two NULs follow.
  EXPECT_EQ(GetPrivateProfileSectionA("L9999", buffer.data(), kTransferBuffer,
                                      file.c_str()),
            9998u);
  EXPECT_EQ(std::string(buffer.data(), 9998), std::string(9998, 'k'));
  EXPECT_EQ(buffer[9998], '\0');
  EXPECT_EQ(buffer[9999], '\0');

  // A value keeps at most size - 1 = 9999 bytes, so 9998 bytes fit whole.
  EXPECT_EQ(GetPrivateProfileStringA("V", "v9998", "", buffer.data(),
                                     kTransferBuffer, file.c_str()),
            9998u);
  // 9999 bytes fill the buffer up to its NUL and return 9999, the count a cut value returns too.
  EXPECT_EQ(GetPrivateProfileStringA("V", "v9999", "", buffer.data(),
                                     kTransferBuffer, file.c_str()),
            9999u);

  // A name list of 10000 bytes or more is cut at 9998.
  std::string many;
  // With NULs the names take 10 × 9 + 90 × 10 + 900 × 11 = 10890 bytes, which is over 10000, so
  // the list is cut.
  for (int i = 0; i < 1000; ++i) many += "[SECTION" + std::to_string(i) + "]\n";
  s.Write("names.ini", many);
  std::string names = s / "names.ini";
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer.data(), kTransferBuffer,
                                           names.c_str()),
            9998u);
  EXPECT_EQ(buffer[9998], '\0');
  EXPECT_EQ(buffer[9999], '\0');
  // A null section reads the same section-name list and cuts it the same way.
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer.data(),
                                     kTransferBuffer, names.c_str()),
            9998u);

  // Then the transfer's write and flush, once per value.
  std::string target = s / "target.ini";
  // A successful write returns exactly 1 here, not merely non-zero.
  EXPECT_EQ(WritePrivateProfileStringA("PROGRESS", "STEP", "7", target.c_str()),
            1);
  EXPECT_EQ(Flush(target), 0);
  EXPECT_EQ(s.Read("target.ini"), "[PROGRESS]\r\nSTEP=7\r\n");
}

TEST(ProfileCallers, ReadOnlyFileFailsAtTheWriteCall) {
  ProfileTempDir s;
  const std::string bytes = "[A]\r\nk=1\r\n";
  s.Write("ro.ini", bytes);
  std::string file = s / "ro.ini";
  // The write bits are cleared, so the CanWrite check at the first edit fails.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);

  // Every edit fails at the call itself, before anything is pending.
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "2", file.c_str()), 0);
  EXPECT_EQ(WritePrivateProfileSectionA("A", "x=1\0"s.c_str(), file.c_str()),
            0);
  EXPECT_EQ(WritePrivateProfileSectionA("A", nullptr, file.c_str()), 0);
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", nullptr, file.c_str()), 0);
  // Nothing to delete: nothing to write, so no failure.
  EXPECT_EQ(WritePrivateProfileSectionA("B", nullptr, file.c_str()), 1);
  char value[8];
  EXPECT_EQ(
      GetPrivateProfileStringA("A", "k", "", value, sizeof value, file.c_str()),
      1u);
  EXPECT_STREQ(value, "1");
  EXPECT_EQ(Flush(file), 0);  // nothing pending
  // The bytes on disk are as first written, because no edit reached the file.
  EXPECT_EQ(s.Read("ro.ini"), bytes);

  // A file in a folder that does not exist: writes fail, yet deleting a section it cannot hold
  // returns 1 because the section is absent.
  std::string no_folder = s / "missing/new.ini";
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "1", no_folder.c_str()), 0);
  EXPECT_EQ(WritePrivateProfileSectionA("A", "", no_folder.c_str()), 0);
  EXPECT_EQ(WritePrivateProfileSectionA("A", nullptr, no_folder.c_str()), 1);
  EXPECT_EQ(Flush(no_folder), 0);
  // No call created the folder.
  EXPECT_FALSE(s.Exists("missing"));
}

// Writability is asked at a file's first edit; a file made read-only while
// edits are pending fails at the flush, and the edits stay pending.
TEST(ProfileCallers, FileMadeReadOnlyWithPendingEditsFailsAtTheFlush) {
  ProfileTempDir s;
  const std::string bytes = "[A]\r\nk=1\r\n";
  s.Write("late.ini", bytes);
  std::string file = s / "late.ini";
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "2", file.c_str()), 1);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  // This second edit succeeds because the document is already dirty, so writability is not asked
  // again.
  EXPECT_EQ(WritePrivateProfileStringA("A", "j", "3", file.c_str()), 1);
  // The flush fails and the file keeps its old bytes.
  EXPECT_NE(Flush(file), 0);
  EXPECT_EQ(s.Read("late.ini"), bytes);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
  // Once the file is writable again, the next flush writes both edits, which stayed pending.
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(s.Read("late.ini"), "[A]\r\nk=2\r\nj=3\r\n");
}

TEST(ProfileCallers, NullFile) {
  char value[8];
  // With no file, reads return the default ("dflt", 4 characters) and writes return 0.
  EXPECT_EQ(
      GetPrivateProfileStringA("A", "k", "dflt", value, sizeof value, nullptr),
      4u);
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "v", nullptr), 0);
  EXPECT_EQ(WritePrivateProfileSectionA("A", "", nullptr), 0);
}

TEST(ProfileCallers, FlushWithoutFileWritesEveryFile) {
  ProfileTempDir s;
  std::string a = s / "a.ini", b = s / "b.ini";
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "1", a.c_str()), 1);
  EXPECT_EQ(WritePrivateProfileStringA("B", "k", "2", b.c_str()), 1);
  EXPECT_FALSE(s.Read("a.ini"));  // nothing written before the flush
  // With all four arguments null the call flushes every file with pending edits, and here that
  // creates a.ini and b.ini.
  EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(s.Read("a.ini"), "[A]\r\nk=1\r\n");
  EXPECT_EQ(s.Read("b.ini"), "[B]\r\nk=2\r\n");
}

TEST(ProfileCallers, FileChangedBehindTheCacheIsReadAgain) {
  ProfileTempDir s;
  s.Write("t.ini", "[A]\r\nk=1\r\n");
  std::string file = s / "t.ini";
  char value[16];
  GetPrivateProfileStringA("A", "k", "", value, sizeof value, file.c_str());
  ASSERT_STREQ(value, "1");

  // The file changes after it was read, and the next read sees the new value.
  s.Write("t.ini", "[A]\r\nk=changed\r\n");
  GetPrivateProfileStringA("A", "k", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "changed");

  // A write goes into the current file, not the first one read.
  EXPECT_EQ(WritePrivateProfileStringA("A", "j", "2", file.c_str()), 1);
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(s.Read("t.ini"), "[A]\r\nk=changed\r\nj=2\r\n");

  // Edits not yet written win over a change made meanwhile.
  EXPECT_EQ(WritePrivateProfileStringA("A", "j", "3", file.c_str()), 1);
  // The edit to j is pending when the file changes on disk. Both the read and the flush keep the
  // cached document, so "k=other" is lost and k stays "changed".
  s.Write("t.ini", "[A]\r\nk=other\r\n");
  GetPrivateProfileStringA("A", "j", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "3");
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(s.Read("t.ini"), "[A]\r\nk=changed\r\nj=3\r\n");

  std::filesystem::remove(file);
  // Once the file is removed, the read returns the default "gone", 4 characters.
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "gone", value, sizeof value,
                                     file.c_str()),
            4u);
}

class FailingWrites : public platform::FileSystemWrapper {
 public:
  FailingWrites() : FileSystemWrapper(platform::HostFileSystem()) {}
  // Every atomic write fails with a full disk; each other call goes through to the host file
  // system.
  platform::Error WriteFileAtomic(const std::string& path,
                                  std::string_view) override {
    return platform::Error(platform::Error::kDiskFull, path);
  }
};

TEST(ProfileCallers, FailedWriteMakesTheFlushFail) {
  ProfileTempDir s;
  s.Write("t.ini", "[A]\r\nk=1\r\n");
  std::string file = s / "t.ini";
  {
    FailingWrites failing;
    platform::ScopedFileSystem scoped(failing);
    // The write only edits the cached document, so it succeeds; the failure shows at both the
    // one-file flush and the all-files flush.
    EXPECT_EQ(WritePrivateProfileStringA("A", "k", "2", file.c_str()), 1);
    EXPECT_NE(Flush(file), 0);
    EXPECT_NE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr),
              0);
  }
  EXPECT_EQ(s.Read("t.ini"), "[A]\r\nk=1\r\n");
  // The edit stays pending; the next flush writes it.
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(s.Read("t.ini"), "[A]\r\nk=2\r\n");
}

// A file there, but not readable.
class UnreadableFiles : public platform::FileSystemWrapper {
 public:
  UnreadableFiles() : FileSystemWrapper(platform::HostFileSystem()) {}
  platform::Error ReadFile(const std::string& path, std::string*) override {
    return platform::Error(platform::Error::kAccessDenied, path);
  }
};

TEST(ProfileCallers, UnreadableFileIsNeverOverwritten) {
  ProfileTempDir s;
  s.Write("t.ini", "[A]\r\nk=1\r\n");
  std::string file = s / "t.ini";
  UnreadableFiles unreadable;
  std::string ignored;
  // The error is not "not found", so the file counts as existing but unreadable.
  ASSERT_FALSE(unreadable.ReadFile(file, &ignored).IsNotFound());
  platform::ScopedFileSystem scoped(unreadable);
  char value[8];
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "d", value, sizeof value,
                                     file.c_str()),
            1u);
  EXPECT_STREQ(value, "d");
  // Writing a new section fails even though the file is writable on disk, and so does deleting the
  // section the file does hold.
  EXPECT_EQ(WritePrivateProfileStringA("B", "j", "2", file.c_str()), 0);
  EXPECT_EQ(WritePrivateProfileSectionA("A", nullptr, file.c_str()), 0);
  // The flush has nothing to write and returns 0.
  EXPECT_EQ(Flush(file), 0);
  EXPECT_EQ(s.Read("t.ini"), "[A]\r\nk=1\r\n");
}

// Gives every existing file the size `size` and counts whole-file reads.
class SizedFiles : public platform::FileSystemWrapper {
 public:
  SizedFiles(platform::FileSystem& target, std::uint64_t size)
      : FileSystemWrapper(target), size_(size) {}
  // Only the reported size changes; existence and the bytes read come from the wrapped file
  // system.
  platform::FileIdentity Identify(const std::string& path) override {
    platform::FileIdentity identity = target_.Identify(path);
    if (identity.exists) identity.size = size_;
    return identity;
  }
  platform::Error ReadFile(const std::string& path,
                           std::string* data) override {
    ++reads;
    return target_.ReadFile(path, data);
  }
  int reads = 0;

 private:
  std::uint64_t size_;
};

TEST(ProfileCallers, FileOverTheSizeLimitIsNeitherReadNorChanged) {
  const std::string bytes = "[A]\r\nk=1\r\n";
  ProfileTempDir s;
  s.Write("t.ini", bytes);
  std::string file = s / "t.ini";
  char buffer[64];

  {
    // At exactly the limit the file is read once and its value served.
    SizedFiles at_limit(platform::HostFileSystem(), profile::kMaxIniFileSize);
    platform::ScopedFileSystem scoped(at_limit);
    EXPECT_EQ(GetPrivateProfileStringA("A", "k", "d", buffer, sizeof buffer,
                                       file.c_str()),
              1u);
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(at_limit.reads, 1);
  }

  // Dropping the cache makes the next calls look at the file again under the larger size.
  profile::DropCacheForTesting();
  SizedFiles over(platform::HostFileSystem(), profile::kMaxIniFileSize + 1);
  platform::ScopedFileSystem scoped(over);
  // The file over the limit is reported on stderr.
  testing::internal::CaptureStderr();
  // Reads answer as for a missing file; every write fails.
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "d", buffer, sizeof buffer,
                                     file.c_str()),
            1u);
  EXPECT_STREQ(buffer, "d");
  EXPECT_EQ(GetPrivateProfileSectionA("A", buffer, sizeof buffer, file.c_str()),
            0u);
  EXPECT_EQ(std::string(buffer, 2), "\0\0"s);
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, sizeof buffer, file.c_str()),
            0u);
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", "2", file.c_str()), 0);
  EXPECT_EQ(WritePrivateProfileStringA("A", "k", nullptr, file.c_str()), 0);
  EXPECT_EQ(
      WritePrivateProfileSectionA("B", List({"j=1"}).c_str(), file.c_str()), 0);
  EXPECT_EQ(WritePrivateProfileSectionA("A", nullptr, file.c_str()), 0);
  EXPECT_EQ(Flush(file), 0);
  // There is one line for all the calls above, so the file is reported once, with kMaxIniFileSize
  // + 1 as its size.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "inilifter: " + file +
                ": INI file of 268435457 bytes is over the limit of "
                "268435456 bytes (256 MiB); neither read nor changed\n");
  // The size check comes before any read, so the contents are never fetched.
  EXPECT_EQ(over.reads, 0);
  EXPECT_EQ(s.Read("t.ini"), bytes);
}

TEST(ProfileCallers, PendingEditsAreWrittenAtExit) {
  ProfileTempDir s;
  // Where a death test runs the test again from its start in a new process
  // (Windows), the child takes the parent's file from the environment.
  const char* kHandOver = "INILIFTER_EXIT_TEST_FILE";
  // When the variable is set, this is the child run, and it writes to the parent's file instead of
  // a new temporary one.
  const char* handed = std::getenv(kHandOver);
  std::string file = handed != nullptr ? handed : (s / "t.ini");
  platform::testing::SetEnv(kHandOver, file);
  // The child writes one key and exits without a flush, so only the write at exit can put the edit
  // on disk.
  EXPECT_EXIT(
      {
        WritePrivateProfileStringA("A", "k", "1", file.c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Unsetting the variable stops a later run from picking up this file name.
  platform::testing::UnsetEnv(kHandOver);
  EXPECT_EQ(s.Read("t.ini"), "[A]\r\nk=1\r\n");
}

}  // namespace

namespace {

// The calls read an unreadable file as a missing one; ReadableFile tells
// the two apart for the steps that must.
TEST(ProfileCallers, ReadableFileTellsAnUnreadableFileFromAMissingOne) {
  ProfileTempDir s;
  s.Write("ok.ini", "[A]\r\nK=1\r\n");
  s.Write("held.ini", "[A]\r\nK=1\r\n");
  platform::testing::FaultFileSystem faults;
  faults.FailRead("held.ini");
  platform::ScopedFileSystem scope(faults);
  // The buffer is filled beforehand, so the check shows that the call wrote the default.
  char buffer[16] = "unchanged";
  EXPECT_EQ(1u, profile::GetPrivateProfileStringA(
                    "A", "K", "d", buffer, sizeof buffer,
                    (s / "held.ini").c_str()));
  EXPECT_STREQ("d", buffer);  // as for a missing file
  EXPECT_TRUE(profile::ReadableFile(s / "ok.ini").ok());
  EXPECT_TRUE(profile::ReadableFile(s / "missing.ini").IsNotFound());
  const platform::Error held = profile::ReadableFile(s / "held.ini");
  // ReadableFile reports the failed read as a hard I/O error rather than as not found, while
  // readable and missing files report ok and not found.
  EXPECT_EQ(held.cause(), platform::Error::kHardIo);
  EXPECT_FALSE(held.IsNotFound());
}

}  // namespace
