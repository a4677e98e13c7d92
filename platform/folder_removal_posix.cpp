// A whole folder tree removed by names relative to open folders: removing
// a saved copy of thousands of files by full paths spent most of its time
// looking each path up again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_copy_posix.h"

namespace platform::posix_fs {
namespace {

// Deeper than any installation goes; past it the caller removes the rest
// by name (and each level holds a descriptor).
constexpr int kMaxDepth = 64;

bool IsFolder(int dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st;
  return fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(st.st_mode);
}

// Removes everything in the open folder `dir`, which this closes.
int EmptyFolder(int dir, int depth) {
  DIR* listing = fdopendir(dir);
  if (listing == nullptr) {
    const int e = errno;
    close(dir);
    return e;
  }
  // Names first, removals after: removing while reading a listing may
  // skip entries on some file systems.
  std::vector<std::string> files;
  std::vector<std::string> folders;
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    (IsFolder(dirfd(listing), *entry) ? folders : files).push_back(name);
  }
  int failed = errno;
  const int at = dirfd(listing);
  for (const std::string& name : files) {
    if (failed == 0 && unlinkat(at, name.c_str(), 0) != 0) failed = errno;
  }
  for (const std::string& name : folders) {
    if (failed != 0) break;
    if (depth >= kMaxDepth) {
      failed = ELOOP;
      break;
    }
    const int sub = openat(at, name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      failed = errno;
      break;
    }
    failed = EmptyFolder(sub, depth + 1);
    if (failed == 0 && unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0) {
      failed = errno;
    }
  }
  closedir(listing);
  return failed;
}

}  // namespace

int RemoveFolderAndContents(const std::string& host_folder) {
  const int dir = open(host_folder.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return errno;
  if (const int failed = EmptyFolder(dir, 0); failed != 0) return failed;
  return rmdir(host_folder.c_str()) == 0 ? 0 : errno;
}

}  // namespace platform::posix_fs
