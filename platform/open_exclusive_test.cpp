/*
 * Tests HostFileSystem's OpenExclusive on real files in a temporary folder. Names are found
 * whatever their case, and each open mode reads, overwrites or empties as expected. A file already
 * held open refuses opens in every mode, a read-only file refuses writing, and streams are
 * close-on-exec. The fixture forgets the path cache before each test, so look-ups start fresh, and
 * writes run.log with nine bytes of known text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

std::string Contents(const std::string& path) {
  std::string data;
  EXPECT_TRUE(HostFileSystem().ReadFile(path, &data).ok()) << path;
  return data;
}

class OpenExclusiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetPathCache();
    tmp_.Write("run.log", "held text");
  }
  std::FILE* Open(const std::string& relative, OpenMode mode) {
    return OpenPath(tmp_ / relative, mode);
  }
  // Keeps the error in error_; a failed open gives no stream.
  std::FILE* OpenPath(const std::string& path, OpenMode mode) {
    // A non-null start lets the check below catch an open that fails without setting the stream to
    // null.
    std::FILE* stream = stdin;  // overwritten either way
    error_ = fs_.OpenExclusive(path, mode, &stream);
    EXPECT_EQ(error_.ok(), stream != nullptr) << path;
    return stream;
  }

  FileSystem& fs_ = HostFileSystem();
  testing::TempDir tmp_;
  Error error_;
};

TEST_F(OpenExclusiveTest, ModesReadWriteAndCreate) {
  std::FILE* f = Open("RUN.LOG", OpenMode::kRead);
  ASSERT_NE(f, nullptr);
  char buffer[32] = {};
  // All nine bytes of the text come back through the upper-case spelling.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 9u);
  EXPECT_EQ(std::fputs("x", f), EOF);  // read only
  EXPECT_EQ(std::fclose(f), 0);

  f = Open("run.log", OpenMode::kReadWrite);
  ASSERT_NE(f, nullptr);
  EXPECT_GE(std::fputs("HELD", f), 0);  // at the start, nothing emptied
  EXPECT_EQ(std::fclose(f), 0);
  // kReadWrite overwrote the first four bytes and kept the rest.
  EXPECT_EQ(Contents(tmp_ / "run.log"), "HELD text");

  f = Open("Run.Log", OpenMode::kCreateOrEmpty);
  ASSERT_NE(f, nullptr);
  EXPECT_GE(std::fputs("new", f), 0);
  EXPECT_EQ(std::fclose(f), 0);
  // kCreateOrEmpty on the existing file, under another spelling, emptied it before "new" was
  // written.
  EXPECT_EQ(Contents(tmp_ / "run.log"), "new");

  f = Open("Created.log", OpenMode::kCreateOrEmpty);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fclose(f), 0);
  EXPECT_EQ(fs_.GetAttributes(tmp_ / "Created.log"), kAttrNormal);

  EXPECT_EQ(Open("missing", OpenMode::kRead), nullptr);
  EXPECT_EQ(error_.cause(), Error::kNotFound);
  EXPECT_EQ(Open("missing", OpenMode::kReadWrite), nullptr);
  EXPECT_EQ(error_.cause(), Error::kNotFound);
  // A missing folder on the way is kNotFound as well, while a regular file used as a folder gives
  // kPathNotFound below.
  EXPECT_EQ(Open("missing/x", OpenMode::kCreateOrEmpty), nullptr);
  EXPECT_EQ(error_.cause(), Error::kNotFound);
  EXPECT_EQ(Open("run.log/x", OpenMode::kRead), nullptr);
  EXPECT_EQ(error_.cause(), Error::kPathNotFound);
  // Opening the folder itself is refused as access denied.
  EXPECT_EQ(OpenPath(tmp_.path(), OpenMode::kRead), nullptr);
  EXPECT_EQ(error_.cause(), Error::kAccessDenied);
}

TEST_F(OpenExclusiveTest, HeldFileIsNeitherOpenedNorEmptied) {
  // The reporter holds the log under one spelling; the driver's open under
  // another must fail and leave the text alone.
  std::FILE* held = Open("INILIFTER.LOG", OpenMode::kCreateOrEmpty);
  ASSERT_NE(held, nullptr);
  EXPECT_GE(std::fputs("reported text", held), 0);
  EXPECT_EQ(std::fflush(held), 0);

  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreateOrEmpty}) {
    EXPECT_EQ(Open("inilifter.log", mode), nullptr);
    EXPECT_EQ(error_.cause(), Error::kSharingViolation);
  }
  EXPECT_EQ(Contents(tmp_ / "INILIFTER.LOG"), "reported text");

  EXPECT_EQ(std::fclose(held), 0);  // releases the hold
  std::FILE* f = Open("inilifter.log", OpenMode::kCreateOrEmpty);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fclose(f), 0);
  // Once the hold is released, kCreateOrEmpty succeeds and empties the file kept under its first
  // spelling.
  EXPECT_EQ(Contents(tmp_ / "INILIFTER.LOG"), "");
}

TEST_F(OpenExclusiveTest, ReadOnlyFileRefusedForWriting) {
  // With every write bit cleared, both writing modes fail with EACCES and leave the text as it
  // was, while reading still works.
  ASSERT_EQ(chmod((tmp_ / "run.log").c_str(), 0444), 0);
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kCreateOrEmpty}) {
    EXPECT_EQ(Open("run.log", mode), nullptr);
    EXPECT_EQ(error_.code(), EACCES);
    EXPECT_EQ(error_.cause(), Error::kAccessDenied);
  }
  EXPECT_EQ(Contents(tmp_ / "run.log"), "held text");
  std::FILE* f = Open("run.log", OpenMode::kRead);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fclose(f), 0);
}

TEST_F(OpenExclusiveTest, StreamIsNotInheritedAndFifoDoesNotHang) {
  std::FILE* f = Open("run.log", OpenMode::kRead);
  ASSERT_NE(f, nullptr);
  // The descriptor carries FD_CLOEXEC, so a child process does not inherit the stream.
  EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(std::fclose(f), 0);
  ASSERT_EQ(mkfifo((tmp_ / "fifo").c_str(), 0644), 0);
  // Opening a FIFO for reading must return an error rather than wait for a writer.
  EXPECT_EQ(Open("fifo", OpenMode::kRead), nullptr);
}

}  // namespace
}  // namespace platform
