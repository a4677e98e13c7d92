// The host file system on POSIX. Every path text is mapped with HostPath;
// every failure becomes an Error through PosixError. The copy lies in
// file_copy_posix.cpp.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_copy_posix.h"
#include "platform/file_system.h"
#include "platform/path_cache.h"
#include "platform/path_map.h"

namespace platform {
namespace {

using posix_fs::CloseQuietly;
using posix_fs::FolderOf;
using posix_fs::OwnerMayWrite;

// Ok when a new file may be put in place at host path `path`: its folder
// takes new files and an existing file is not read-only. As root access()
// always allows, so the owner write bit decides.
Error MayReplace(const std::string& path) {
  if (path.empty()) return PosixError(path, ENOENT);
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return PosixError(path, errno);
  if (exists) {
    if (S_ISDIR(st.st_mode)) return PosixError(path, EISDIR);
    if (!OwnerMayWrite(st) || access(path.c_str(), W_OK) != 0) {
      return PosixError(path, EACCES);
    }
  }
  const std::string folder = FolderOf(path);
  struct stat folder_st;
  if (stat(folder.c_str(), &folder_st) != 0) return PosixError(folder, errno);
  if (!S_ISDIR(folder_st.st_mode)) return PosixError(folder, ENOTDIR);
  if (!OwnerMayWrite(folder_st) || access(folder.c_str(), W_OK) != 0) {
    return PosixError(folder, EACCES);
  }
  return Error();
}

struct PinnedFolder : FolderHold {
  explicit PinnedFolder(const std::string& path) : pin(path) {}
  FolderMappingPin pin;
};

class PosixFileSystem : public FileSystem {
 public:
  std::string FileKey(const std::string& path) override {
    return HostPath(path);
  }

  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override {
    return std::make_unique<PinnedFolder>(path);
  }

  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override {
    entries->clear();
    const std::string host = HostPath(dir);
    DIR* folder = opendir(host.c_str());
    if (folder == nullptr) return PosixError(host, errno);
    int folder_fd = dirfd(folder);
    // Taken before the names are read, so that the path cache can keep the
    // names as the folder's listing.
    struct stat folder_st;
    const bool noted = fstat(folder_fd, &folder_st) == 0;
    std::vector<bool> special;
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      special.push_back(internal::IsSpecialEntry(entry->d_type));
      bool is_directory = entry->d_type == DT_DIR;
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat st;  // follow links, as the folder walk does
        is_directory = fstatat(folder_fd, name.c_str(), &st, 0) == 0 &&
                       S_ISDIR(st.st_mode);
      }
      entries->push_back({std::move(name), is_directory});
      errno = 0;
    }
    const int read_error = errno;
    closedir(folder);
    if (read_error != 0) {
      entries->clear();
      return PosixError(host, read_error);
    }
    if (noted) internal::NoteListing(host, folder_st, *entries, special);
    std::sort(entries->begin(), entries->end(), NtfsOrder());
    return Error();
  }

  Error GetFolderId(const std::string& dir, NodeId* id) override {
    const std::string host = HostPath(dir);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return PosixError(host, errno);
    if (!S_ISDIR(st.st_mode)) return PosixError(host, ENOTDIR);
    id->volume = static_cast<std::uint64_t>(st.st_dev);
    id->index = static_cast<std::uint64_t>(st.st_ino);
    return Error();
  }

  Error RealPath(const std::string& path, std::string* real) override {
    std::string host = HostPath(path);
    if (host.empty()) return Error(Error::kBadPath, path);
    if (host[0] != '/') {
      char* cwd = getcwd(nullptr, 0);
      if (cwd == nullptr) return PosixError(".", errno);
      host = std::string(cwd) + "/" + host;
      free(cwd);
    }
    // The longest part that exists is resolved by realpath(); what follows
    // it does not exist yet and is appended as HostPath spelled it ("." and
    // ".." are already out).
    std::string missing;
    for (;;) {
      while (host.size() > 1 && host.back() == '/') host.pop_back();
      char* resolved = realpath(host.c_str(), nullptr);
      if (resolved != nullptr) {
        *real = resolved;
        free(resolved);
        break;
      }
      if (errno != ENOENT || host == "/") return PosixError(host, errno);
      std::size_t slash = host.rfind('/');
      missing.insert(0, host, slash);  // the name with its "/"
      host.resize(slash == 0 ? 1 : slash);
    }
    if (real->size() == 1) real->clear();  // "/" itself
    *real += missing;
    if (real->empty()) real->push_back('/');  // not = "/": a false -Wrestrict in GCC 12
    return Error();
  }

  std::uint32_t GetAttributes(const std::string& path) override {
    const std::string host = HostPath(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return kInvalidAttributes;
    std::uint32_t link = 0;
    if (S_ISLNK(st.st_mode)) {
      if (stat(host.c_str(), &st) != 0) return kInvalidAttributes;
      link = kAttrLink;
    }
    if (S_ISDIR(st.st_mode)) return kAttrDirectory | link;
    return (OwnerMayWrite(st) ? kAttrNormal : kAttrReadOnly) | link;
  }

  Error SetAttributes(const std::string& path,
                      std::uint32_t attributes) override {
    if (attributes == kInvalidAttributes) return Error(Error::kOther, path);
    std::string host = HostPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return PosixError(host, errno);
    mode_t mode = st.st_mode & 07777;
    if (attributes & kAttrReadOnly) {
      mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
      mode |= S_IWUSR;
    }
    if (mode == (st.st_mode & 07777)) return Error();
    // The bit belongs to the file, not the name: other names keep theirs.
    if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
      if (Error broken = posix_fs::BreakLink(posix_fs::ReplacementTarget(host));
          !broken.ok()) {
        return broken;
      }
    }
    if (chmod(host.c_str(), mode) == 0) return Error();
    return PosixError(host, errno);
  }

  Error CreateFolder(const std::string& path) override {
    std::string host = HostPath(path);
    internal::PathCacheNote note(host);
    if (mkdir(host.c_str(), 0777) != 0) return PosixError(host, errno);
    note.Created();
    // A folder just made is empty: its listing needs no read (a walk pins
    // each folder it creates).
    struct stat st;
    if (stat(host.c_str(), &st) == 0) internal::NoteListing(host, st, {}, {});
    return Error();
  }

  Error CopyFile(const std::string& from, const std::string& to) override {
    return posix_fs::CopyMapped(from, to, /*clear_read_only=*/false);
  }

  // Each path is mapped once, not once per call of the default.
  Error ClearReadOnlyAndCopy(const std::string& from,
                             const std::string& to) override {
    return posix_fs::CopyMapped(from, to, /*clear_read_only=*/true);
  }

  Error ReadFile(const std::string& path, std::string* data) override {
    data->clear();
    const std::string host = HostPath(path);
    struct stat st;
    Error error;
    int fd = posix_fs::OpenForReading(host, &st, &error);
    if (fd < 0) return error;
    if (st.st_size > 0) data->reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        error = PosixError(host, errno);
        data->clear();
        close(fd);
        return error;
      }
      data->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return error;
  }

  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override {
    std::string target = posix_fs::ReplacementTarget(HostPath(path));
    if (Error refused = MayReplace(target); !refused.ok()) return refused;
    mode_t mode = 0644;  // new files: no umask, as on Windows
    struct stat st;
    if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    internal::PathCacheNote note(target);
    std::string temp;
    int out = posix_fs::MakeTempFile(FolderOf(target), &temp);
    if (out < 0) return PosixError(target, errno);
    posix_fs::KeepOwner(out, target);
    int e = 0;
    if (!posix_fs::WriteAll(out, data.data(), data.size()) ||
        fchmod(out, mode) != 0) {
      e = errno;
    }
    if (close(out) != 0 && e == 0) e = errno;
    if (e == 0 && rename(temp.c_str(), target.c_str()) != 0) e = errno;
    if (e != 0) {
      unlink(temp.c_str());
      return PosixError(target, e);
    }
    note.Created();
    return Error();
  }

  bool CanWrite(const std::string& path) override {
    std::string target = HostPath(path);
    if (!target.empty() && target.back() == '/') return false;
    return MayReplace(target).ok();
  }

  FileIdentity Identify(const std::string& path) override {
    FileIdentity id;
    struct stat st;
    if (stat(HostPath(path).c_str(), &st) != 0) return id;
    id.exists = true;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                  st.st_mtim.tv_nsec;
    return id;
  }

  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override {
    *stream = nullptr;
    std::string host = HostPath(path);
    // A write mode may change the file in place: other names of it (hard
    // links) keep their contents.
    if (mode != OpenMode::kRead) {
      if (Error broken = posix_fs::BreakLink(posix_fs::ReplacementTarget(host));
          !broken.ok()) {
        return broken;
      }
    }
    // Non-blocking so that a FIFO cannot hang the open; cleared below.
    int flags = O_CLOEXEC | O_NONBLOCK |
                (mode == OpenMode::kRead ? O_RDONLY : O_RDWR);
    int fd = open(host.c_str(), flags);
    bool created = false;
    if (fd < 0 && errno == ENOENT && mode == OpenMode::kCreateOrEmpty) {
      internal::PathCacheNote note(host);
      fd = open(host.c_str(), flags | O_CREAT | O_EXCL, 0644);
      if (fd < 0 && errno == EEXIST) {
        fd = open(host.c_str(), flags);  // created by someone else meanwhile
      } else if (fd >= 0) {
        created = true;
        note.Created();
      }
    }
    if (fd < 0) return PosixError(host, errno);
    auto fail = [fd](Error error) {
      close(fd);
      return error;
    };
    struct stat st;
    if (fstat(fd, &st) != 0) return fail(PosixError(host, errno));
    if (!S_ISREG(st.st_mode)) {
      return fail(PosixError(host, S_ISDIR(st.st_mode) ? EISDIR : EACCES));
    }
    // Windows refuses to open a read-only file for writing.
    if (mode != OpenMode::kRead && !created && !OwnerMayWrite(st)) {
      return fail(PosixError(host, EACCES));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(PosixError(host, errno));
    // Emptied only once the lock is held, so a failed open never wipes a
    // file someone else holds.
    if (mode == OpenMode::kCreateOrEmpty && !created && ftruncate(fd, 0) != 0) {
      return fail(PosixError(host, errno));
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode == OpenMode::kRead ? "r" : "r+");
    if (file == nullptr) return fail(PosixError(host, errno));
    *stream = file;
    return Error();
  }

  Error LinkFile(const std::string& from, const std::string& to) override {
    std::string source = HostPath(from);
    std::string target = HostPath(to);
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) return PosixError(source, errno);
    if (!S_ISREG(st.st_mode)) return Error(Error::kNotRegularFile, source);
    internal::PathCacheNote note(target);
    if (link(source.c_str(), target.c_str()) != 0) return PosixError(target, errno);
    note.Created();
    return Error();
  }

  Error RenameFolder(const std::string& from, const std::string& to) override {
    std::string source = HostPath(from);
    std::string target = HostPath(to);
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return PosixError(source, errno);
    if (!S_ISDIR(st.st_mode)) return PosixError(source, ENOTDIR);
    // Never over an existing entry: rename() would replace an empty folder.
    int e = 0;
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                  RENAME_NOREPLACE) != 0) {
      e = errno;
    }
    if (e == EINVAL || e == ENOSYS) {
      // No RENAME_NOREPLACE on this file system: look first.
      if (lstat(target.c_str(), &st) == 0) {
        e = EEXIST;
      } else if (errno != ENOENT) {
        e = errno;
      } else {
        e = rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
      }
    }
    // Cached listings of both folders are stale now.
    ForgetPathCache();
    return e == 0 ? Error() : PosixError(target, e);
  }

  Error RemoveFile(const std::string& path) override {
    std::string host = HostPath(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return PosixError(host, errno);
    if (S_ISDIR(st.st_mode)) return PosixError(host, EISDIR);
    // A file's name leaves its folder's listing, which stays current: a
    // tree of thousands of files is removed without reading each folder
    // again after every file. A link may be a folder on the way to others:
    // everything cached is forgotten then.
    internal::PathCacheNote note(host);
    Error error = unlink(host.c_str()) == 0 ? Error() : PosixError(host, errno);
    if (S_ISLNK(st.st_mode) || !error.ok()) {
      ForgetPathCache();
    } else {
      note.Removed();
    }
    return error;
  }

  Error RemoveFolder(const std::string& path) override {
    std::string host = HostPath(path);
    Error error = rmdir(host.c_str()) == 0 ? Error() : PosixError(host, errno);
    ForgetPathCache();
    return error;
  }

  Error ReplaceFileWith(const std::string& from, const std::string& to) override {
    const std::string source = HostPath(from);
    const std::string target = HostPath(to);
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) return PosixError(source, errno);
    if (S_ISDIR(st.st_mode)) return PosixError(source, EISDIR);
    struct stat replaced;
    const bool plain = lstat(target.c_str(), &replaced) != 0
                           ? errno == ENOENT
                           : S_ISREG(replaced.st_mode);
    internal::PathCacheNote gone(source);
    internal::PathCacheNote made(target);
    // Swapped in, not renamed over: a report of hundreds of megabytes
    // would otherwise be written out to the disk before the rename ends.
    if (int e = posix_fs::PutInPlace(source, target); e != 0) {
      return PosixError(target, e);
    }
    if (plain) {
      gone.Removed();
      made.Created();
    } else {
      ForgetPathCache();  // a link or other entry became a file
    }
    return Error();
  }

  Error RemoveFolderAndContents(const std::string& path) override {
    const std::string host = HostPath(path);
    const int failed = posix_fs::RemoveFolderAndContents(host);
    ForgetPathCache();
    return failed == 0 ? Error() : PosixError(host, failed);
  }

  Error CopyFolderTime(const std::string& from, const std::string& to) override {
    const std::string source = HostPath(from);
    const std::string target = HostPath(to);
    struct stat st;
    if (stat(source.c_str(), &st) != 0) return PosixError(source, errno);
    if (!S_ISDIR(st.st_mode)) return PosixError(source, ENOTDIR);
    struct stat target_st;
    if (stat(target.c_str(), &target_st) != 0) return PosixError(target, errno);
    if (!S_ISDIR(target_st.st_mode)) return PosixError(target, ENOTDIR);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return utimensat(AT_FDCWD, target.c_str(), times, 0) == 0
               ? Error()
               : PosixError(target, errno);
  }
};

}  // namespace

bool OpenFilesBlockWrites() { return false; }

FileSystem& HostFileSystem() {
  static PosixFileSystem* host = new PosixFileSystem;  // used until exit
  return *host;
}

}  // namespace platform
