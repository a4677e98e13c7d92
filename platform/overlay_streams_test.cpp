// The preview overlay's exclusive streams against the host's own, on every
// host: the same calls must leave the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/overlay_file_system.h"
#include "platform/testing/temp_dir.h"
#include "platform/temp_stream.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace platform {
namespace {

using testing::HostFileContents;
using testing::TempDir;

// Writes a log as the run does, reopens it, finds its first line, appends
// to it and reads the file back. A second open fails while the first holds
// the file.
std::string Session(FileSystem& fs, const std::string& path) {
  std::FILE* stream = nullptr;
  if (!fs.OpenExclusive(path, OpenMode::kCreateOrEmpty, &stream).ok()) {
    return "create failed";
  }
  std::fputs("line one\nline two\n", stream);
  if (!fs.CloseExclusive(stream).ok()) return "close failed";

  if (!fs.OpenExclusive(path, OpenMode::kReadWrite, &stream).ok()) {
    return "reopen failed";
  }
  std::string held = "held";
  std::FILE* second = nullptr;
  if (fs.OpenExclusive(path, OpenMode::kRead, &second).cause() !=
      Error::kSharingViolation) {
    held = "NOT held";
  }
  char line[32] = {};
  std::string first = std::fgets(line, sizeof line, stream) ? line : "";
  std::fseek(stream, 0, SEEK_END);
  std::fputs("three\n", stream);
  if (!fs.CloseExclusive(stream).ok()) return "second close failed";

  std::string data;
  if (!fs.ReadFile(path, &data).ok()) return "read failed";
  return held + " | " + first + " | " + data;
}

TEST(OverlayStreams, LeaveTheBytesTheHostsStreamsLeaveAndNothingOnTheDisk) {
  TempDir tmp;
  tmp.Write("log/run.log", "an earlier run");
  std::string host = Session(HostFileSystem(), tmp / "host.log");
  EXPECT_NE(host.find("held | line one\n | line one"), std::string::npos) << host;

  OverlayFileSystem overlay(HostFileSystem());
  EXPECT_EQ(Session(overlay, tmp / "log/run.log"), host);
  EXPECT_EQ(Session(overlay, tmp / "log/new.log"), host);
  EXPECT_EQ(HostFileContents(tmp / "log/run.log"), "an earlier run");
  EXPECT_EQ(overlay.GetAttributes(tmp / "log/new.log"), kAttrNormal);
  EXPECT_EQ(HostFileSystem().GetAttributes(tmp / "log/new.log"), kInvalidAttributes);

  // A read stream gives the bytes and leaves the file as it was.
  std::FILE* read = nullptr;
  ASSERT_TRUE(
      overlay.OpenExclusive(tmp / "log/run.log", OpenMode::kRead, &read).ok());
  char line[32] = {};
  EXPECT_STREQ(std::fgets(line, sizeof line, read), "line one\n");
  EXPECT_TRUE(overlay.CloseExclusive(read).ok());
  std::string data;
  ASSERT_TRUE(overlay.ReadFile(tmp / "log/run.log", &data).ok());
  EXPECT_EQ(host.substr(host.rfind(" | ") + 3), data);
}

#ifdef __linux__
// A preview's run log and progress files must reach no disk, not even the
// temporary folder: the overlay's streams are files in memory.
TEST(OverlayStreams, LiveInMemoryOnLinux) {
  std::FILE* stream = OpenTemporaryFileStream("[S]\nk=1\n");
  ASSERT_NE(stream, nullptr);
  char target[256] = {};
  std::string link = "/proc/self/fd/" + std::to_string(fileno(stream));
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target).rfind("/memfd:", 0), 0u) << target;
  std::string bytes;
  EXPECT_TRUE(ReadTemporaryFile(stream, &bytes));
  EXPECT_EQ(bytes, "[S]\nk=1\n");
  std::fclose(stream);
}
#endif

}  // namespace
}  // namespace platform
