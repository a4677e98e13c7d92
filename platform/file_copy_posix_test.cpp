// CopyFile and ClearReadOnlyAndCopy of the POSIX host file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/testing/fault_file_system.h"
#include "platform/testing/temp_dir.h"

#include "platform/file_system_posix_test_support.h"

namespace platform {
namespace {

TEST_F(FileSystemTest, CopyOverwritesAndKeepsModeAndTime) {
  tmp_.Write("old/a.ini", "old version");
  tmp_.Write("new/A.INI", "new version, longer than the old one");
  ASSERT_EQ(chmod((tmp_ / "old/a.ini").c_str(), 0640), 0);
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (tmp_ / "old/a.ini").c_str(), times, 0), 0);

  ASSERT_TRUE(fs_.CopyFile(tmp_ / "OLD\\A.ini", tmp_ / "NEW\\a.ini").ok());
  EXPECT_EQ(Read(tmp_ / "new/A.INI"), "old version");
  EXPECT_EQ(ModeOf(tmp_ / "new/A.INI"), 0640u);
  EXPECT_EQ(fs_.Identify(tmp_ / "new/A.INI").mtime_ns, 1000000000123456789);
  EXPECT_EQ(Listing(tmp_ / "new"), std::vector<std::string>{"A.INI"});

  // A file only in the old folder is created; an empty file copies too.
  tmp_.Write("old/empty", "");
  ASSERT_TRUE(fs_.CopyFile(tmp_ / "old/empty", tmp_ / "new/empty").ok());
  EXPECT_EQ(Read(tmp_ / "new/empty"), "");
}

TEST_F(FileSystemTest, CopyOverReadOnlyNeedsTheBitClearedFirst) {
  tmp_.Write("src.ini", "source");
  tmp_.Write("dst.ini", "destination");
  ASSERT_TRUE(fs_.SetAttributes(tmp_ / "dst.ini", kAttrReadOnly).ok());
  // Refused like on Windows, although root could replace it.
  EXPECT_FALSE(fs_.CopyFile(tmp_ / "src.ini", tmp_ / "dst.ini").ok());
  EXPECT_EQ(Read(tmp_ / "dst.ini"), "destination");

  ASSERT_TRUE(fs_.SetAttributes(tmp_ / "dst.ini",
                                fs_.GetAttributes(tmp_ / "dst.ini") & ~kAttrReadOnly).ok());
  EXPECT_TRUE(fs_.CopyFile(tmp_ / "src.ini", tmp_ / "dst.ini").ok());
  EXPECT_EQ(Read(tmp_ / "dst.ini"), "source");
}

// The host's one-pass version must do what the default's separate calls do.
TEST_F(FileSystemTest, ClearReadOnlyAndCopyDoesWhatTheSeparateCallsDo) {
  struct Case {
    const char* name;
    mode_t source_mode;
    int target_mode;  // -1: no target file; 0: a folder in the way
    bool copied;
  } cases[] = {
      {"plain", 0644, 0644, true},
      {"both read-only", 0444, 0444, true},
      {"read-only target", 0640, 0440, true},
      {"new target", 0400, -1, true},
      // Beyond what a usual creation mask lets through at creation.
      {"new target others may write", 0666, -1, true},
      {"folder in the way", 0644, 0, false},
  };
  FileSystemWrapper by_calls(fs_);  // the default: one call at a time
  for (const Case& c : cases) {
    for (FileSystem* fs : {static_cast<FileSystem*>(&fs_),
                           static_cast<FileSystem*>(&by_calls)}) {
      const std::string dir = std::string(c.name) + (fs == &fs_ ? "1" : "2");
      tmp_.Write(dir + "/old/A.ini", "old");
      ASSERT_EQ(chmod((tmp_ / (dir + "/old/A.ini")).c_str(), c.source_mode), 0);
      if (c.target_mode == 0) {
        ASSERT_EQ(mkdir((tmp_ / (dir + "/new")).c_str(), 0777), 0);
        ASSERT_EQ(mkdir((tmp_ / (dir + "/new/a.ini")).c_str(), 0777), 0);
      } else if (c.target_mode > 0) {
        tmp_.Write(dir + "/new/a.ini", "new");
        ASSERT_EQ(chmod((tmp_ / (dir + "/new/a.ini")).c_str(),
                        static_cast<mode_t>(c.target_mode)), 0);
      } else {
        ASSERT_EQ(mkdir((tmp_ / (dir + "/new")).c_str(), 0777), 0);
      }
      EXPECT_EQ(fs->ClearReadOnlyAndCopy(tmp_ / (dir + "\\OLD\\a.ini"),
                                         tmp_ / (dir + "\\NEW\\A.INI")).ok(),
                c.copied)
          << dir;
      EXPECT_EQ(ModeOf(tmp_ / (dir + "/old/A.ini")),
                static_cast<unsigned>(c.source_mode | S_IWUSR))
          << dir;
      if (c.copied) {
        std::string copy = c.target_mode > 0 ? "/new/a.ini" : "/new/A.INI";
        EXPECT_EQ(Read(tmp_ / (dir + copy)), "old") << dir;
        EXPECT_EQ(ModeOf(tmp_ / (dir + copy)),
                  static_cast<unsigned>(c.source_mode | S_IWUSR))
            << dir;
        EXPECT_EQ(Listing(tmp_ / (dir + "/new")).size(), 1u) << dir;
      }
    }
  }
}

TEST_F(FileSystemTest, CopyFailuresLeaveNothingBehind) {
  tmp_.Write("src.ini", "source");
  tmp_.Write("file", "not a folder");
  ASSERT_EQ(mkdir((tmp_ / "dir").c_str(), 0777), 0);
  const char* targets[] = {"dir", "dir/", "missing/x.ini", "file/x.ini"};
  for (const char* target : targets) {
    EXPECT_FALSE(fs_.CopyFile(tmp_ / "src.ini", tmp_ / target).ok()) << target;
  }
  EXPECT_FALSE(fs_.CopyFile(tmp_ / "missing.ini", tmp_ / "x.ini").ok());
  EXPECT_FALSE(fs_.CopyFile(tmp_ / "dir", tmp_ / "x.ini").ok());
  EXPECT_FALSE(fs_.CopyFile(tmp_ / "src.ini", tmp_ / "SRC.INI").ok());  // itself
  EXPECT_EQ(Read(tmp_ / "src.ini"), "source");
  EXPECT_EQ(Listing(tmp_.path()),
            (std::vector<std::string>{"dir/", "file", "src.ini"}));
  EXPECT_TRUE(Listing(tmp_ / "dir").empty());
}

// Whatever waits under the copy's name, the copy neither blocks nor writes
// through it, and says why it failed.
TEST_F(FileSystemTest, CopyRefusesSpecialFilesAndItselfWithTheirCause) {
  tmp_.Write("src.ini", "source");
  ASSERT_EQ(mkfifo((tmp_ / "fifo").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = tmp_ / "sock";
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* from;
    const char* to;
    Error::Cause cause;
  } cases[] = {
      {"src.ini", "fifo", Error::kNotRegularFile},
      {"src.ini", "sock", Error::kNotRegularFile},
      {"fifo", "x.ini", Error::kNotRegularFile},
      {"src.ini", "SRC.INI", Error::kSameFile},
  };
  for (const Case& c : cases) {
    const Error error = fs_.ClearReadOnlyAndCopy(tmp_ / c.from, tmp_ / c.to);
    EXPECT_EQ(error.cause(), c.cause) << c.from << " -> " << c.to;
  }
  close(sock);
  EXPECT_EQ(Read(tmp_ / "src.ini"), "source");
  EXPECT_FALSE(fs_.Identify(tmp_ / "x.ini").exists);
}

// A hard-link snapshot of the new folder (cp -al) is never changed by a
// copy over one of its files.
TEST_F(FileSystemTest, CopyOverAHardLinkedFileReplacesIt) {
  tmp_.Write("src.ini", "new contents, longer than before");
  tmp_.Write("init/robcor.ini", "old contents");
  ASSERT_EQ(mkdir((tmp_ / "snapshot").c_str(), 0777), 0);
  ASSERT_EQ(link((tmp_ / "init/robcor.ini").c_str(),
                 (tmp_ / "snapshot/robcor.ini").c_str()), 0);
  ASSERT_TRUE(fs_.CopyFile(tmp_ / "src.ini", tmp_ / "INIT/ROBCOR.INI").ok());
  EXPECT_EQ(Read(tmp_ / "init/robcor.ini"), "new contents, longer than before");
  EXPECT_EQ(Read(tmp_ / "snapshot/robcor.ini"), "old contents");
  EXPECT_EQ(Listing(tmp_ / "init"), std::vector<std::string>{"robcor.ini"});
}

// A pinned folder's listing is taken as current, so a copy into it goes
// straight to creating a name the listing lacks; a file made there behind
// the listing's back is still overwritten, and a link made there still
// leads the copy to the file it names.
TEST_F(FileSystemTest, CopyIntoAPinnedFolderSeesWhatItsListingMissed) {
  tmp_.Write("src.ini", "source");
  tmp_.Write("init/keep.ini", "kept");
  FolderMappingPin pin(tmp_ / "init\\");
  ASSERT_EQ(Listing(tmp_ / "init"), std::vector<std::string>{"keep.ini"});
  tmp_.Write("init/late.ini", "made behind the listing, longer than the copy");
  tmp_.Write("elsewhere.ini", "linked, longer than the copy");
  ASSERT_EQ(symlink((tmp_ / "elsewhere.ini").c_str(),
                    (tmp_ / "init/link.ini").c_str()), 0);
  for (const char* name : {"late.ini", "link.ini"}) {
    error_ = fs_.ClearReadOnlyAndCopy(tmp_ / "src.ini",
                                      tmp_ / (std::string("init\\") + name));
    EXPECT_TRUE(error_.ok()) << name << ": " << error_.Reason();
    EXPECT_EQ(Read(tmp_ / (std::string("init/") + name)), "source") << name;
  }
  struct stat st;
  ASSERT_EQ(lstat((tmp_ / "init/link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read(tmp_ / "elsewhere.ini"), "source");
  EXPECT_EQ(Listing(tmp_ / "init"),
            (std::vector<std::string>{"keep.ini", "late.ini", "link.ini"}));
}

// Where the listing says a name is a FIFO (or a device), the copy looks
// before it opens: opening one for writing would be felt by its reader.
TEST_F(FileSystemTest, CopyIntoAPinnedFolderNeverOpensASpecialFile) {
  tmp_.Write("src.ini", "source");
  ASSERT_EQ(mkdir((tmp_ / "init").c_str(), 0777), 0);
  const std::string fifo = tmp_ / "init/fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);  // with a reader, an open for writing would succeed
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  {
    FolderMappingPin pin(tmp_ / "init\\");
    EXPECT_EQ(fs_.ClearReadOnlyAndCopy(tmp_ / "src.ini", tmp_ / "init\\FIFO.INI")
                  .cause(),
              Error::kNotRegularFile);
  }
  char events[4096];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
  close(watch);
  close(reader);
}

// Runs `body` in a child process on a tmpfs of `size` mounted at `dir` in a
// mount namespace of its own (and a user namespace where we are not root).
// Returns the child's exit status; 77 when no such mount can be made here.
int InScratchMount(const std::string& dir, const char* size,
                   const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    const bool root = geteuid() == 0;
    const std::string uid_map = "0 " + std::to_string(geteuid()) + " 1";
    const std::string gid_map = "0 " + std::to_string(getegid()) + " 1";
    auto write_file = [](const char* path, const std::string& text) {
      std::ofstream out(path);
      out << text;
      out.close();
      return !out.fail();
    };
    if (unshare(CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0 ||
        (!root && (!write_file("/proc/self/setgroups", "deny") ||
                   !write_file("/proc/self/uid_map", uid_map) ||
                   !write_file("/proc/self/gid_map", gid_map))) ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0,
              (std::string("size=") + size).c_str()) != 0) {
      _exit(77);
    }
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// A full disk while overwriting leaves the old file whole, never cut.
TEST_F(FileSystemTest, CopyOntoAFullDiskLeavesTheOldFileAsItWas) {
  ASSERT_EQ(mkdir((tmp_ / "disk").c_str(), 0777), 0);
  const std::string big(700 * 1024, 'n');
  tmp_.Write("robcor.ini", big);
  const std::string disk = tmp_ / "disk";
  int status = InScratchMount(disk, "512k", [&] {
    const std::string old_version(64 * 1024, 'o');
    std::ofstream(disk + "/robcor.ini") << old_version;
    FileSystem& fs = HostFileSystem();
    const Error copy_error = fs.CopyFile(tmp_ / "robcor.ini", disk + "/robcor.ini");
    if (copy_error.ok()) return 1;
    std::string now;
    if (!fs.ReadFile(disk + "/robcor.ini", &now).ok()) return 3;
    if (now != old_version) return 4;
    if (copy_error.code() != ENOSPC || copy_error.cause() != Error::kDiskFull) {
      return 2;
    }
    // The same for a file that is new: nothing is left of it.
    if (fs.CopyFile(tmp_ / "robcor.ini", disk + "/new.ini").ok()) return 5;
    if (fs.Identify(disk + "/new.ini").exists) return 6;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no scratch mount possible here";
  EXPECT_EQ(status, 0);
}

// Where the old file keeps its read-only bit (a read-only mount), the copy
// in the new folder is still writable.
TEST_F(FileSystemTest, CopyOfAFileThatStaysReadOnlyIsWritable) {
  ASSERT_EQ(mkdir((tmp_ / "old").c_str(), 0777), 0);
  const std::string old = tmp_ / "old";
  const std::string copy = tmp_ / "robcor.ini";
  int status = InScratchMount(old, "64k", [&] {
    std::ofstream(old + "/robcor.ini") << "old";
    if (chmod((old + "/robcor.ini").c_str(), 0444) != 0) return 1;
    if (mount(nullptr, old.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return 77;
    }
    if (!HostFileSystem().ClearReadOnlyAndCopy(old + "/robcor.ini", copy).ok()) {
      return 2;
    }
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no scratch mount possible here";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Read(copy), "old");
  EXPECT_EQ(ModeOf(copy), 0644u);
  EXPECT_EQ(fs_.GetAttributes(copy), kAttrNormal);
}

TEST_F(FileSystemTest, CopyOfALargeFile) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  tmp_.Write("big", big);
  ASSERT_TRUE(fs_.CopyFile(tmp_ / "big", tmp_ / "copy").ok());
  EXPECT_TRUE(Read(tmp_ / "copy") == big);
}

}  // namespace
}  // namespace platform
