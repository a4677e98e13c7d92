// The host file system on POSIX. Every path text is mapped with HostPath.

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

#include "platform/file_system.h"
#include "platform/path_cache.h"
#include "platform/path_map.h"

namespace platform {
namespace {

// Buffer of the plain read/write copy used where copy_file_range cannot be:
// the file's size within these bounds.
constexpr std::size_t kCopyBufferSize = 1 << 20;
constexpr std::size_t kMinCopyBufferSize = 1 << 16;
// Largest chunk handed to one copy_file_range call.
constexpr std::size_t kCopyChunk = 1 << 30;

// Folder part of a host path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  std::string entry = path;
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  std::size_t slash = entry.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : entry.substr(0, slash);
}

bool OwnerMayWrite(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// Closes `fd` keeping errno.
void CloseQuietly(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// Removes `path` keeping errno.
void UnlinkQuietly(const std::string& path) {
  int saved = errno;
  unlink(path.c_str());
  errno = saved;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies `in` to `out` from their current offsets: `size` bytes, the size
// fstat() gave, or fewer where `in` ends sooner. A file that grows meanwhile
// is copied as it was when opened, and no extra call is needed to find the
// end. *copied gets the bytes written. 0 copies to the end.
bool CopyContents(int in, int out, std::uint64_t size, std::uint64_t* copied) {
  *copied = 0;
  auto wanted = [&]() -> std::size_t {
    if (size == 0) return kCopyChunk;
    return static_cast<std::size_t>(std::min<std::uint64_t>(size - *copied, kCopyChunk));
  };
  for (;;) {
    if (size != 0 && *copied >= size) return true;
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, wanted(), 0);
    if (n == 0) return true;
    if (n > 0) {
      *copied += static_cast<std::uint64_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
        errno == EOPNOTSUPP || errno == EPERM) {
      break;  // not on this pair of files: copy by hand from here
    }
    return false;
  }
  // Sized to the file: a small file need not pay for a large buffer.
  std::vector<char> buffer(static_cast<std::size_t>(
      std::clamp<std::uint64_t>(size, kMinCopyBufferSize, kCopyBufferSize)));
  for (;;) {
    if (size != 0 && *copied >= size) return true;
    std::size_t chunk = std::min(buffer.size(), wanted());
    ssize_t n = read(in, buffer.data(), chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) {
      return false;
    }
    *copied += static_cast<std::uint64_t>(n);
  }
}

constexpr mode_t kUnknownMask = static_cast<mode_t>(-1);

// The process's file-creation mask, read once from /proc (umask() cannot
// read it without setting it, which would race with files that other
// threads create). kUnknownMask where it cannot be read.
mode_t CreationMask() {
  static const mode_t mask = [] {
    mode_t found = kUnknownMask;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return found;
    char line[256];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        found = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
    return found;
  }();
  return mask;
}

// Creates a uniquely named empty file in `folder`, mode 0600.
int MakeTempFile(const std::string& folder, std::string* temp_path) {
  *temp_path = folder + "/.inilifter-XXXXXX";
  return mkostemp(temp_path->data(), O_CLOEXEC);
}

// Opens a regular file for reading without blocking on a FIFO or a device;
// *st gets what fstat() saw of it. On failure returns -1 and sets *error.
int OpenForReading(const std::string& path, struct stat* st, int* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (fstat(fd, st) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    *error = S_ISDIR(st->st_mode) ? EISDIR : kErrorNotRegularFile;
    close(fd);
    return -1;
  }
  // O_NONBLOCK stays: it has no effect on a regular file, and clearing it
  // would cost two calls per file.
  return fd;
}

// True when a new file may be put in place at host path `path`, whose stat()
// is `existing` (null: nothing there): its folder `folder` takes new files
// and an existing file is not read-only. Sets errno when not; *folder_st
// gets what stat() saw of the folder. As root access() always allows, so
// the owner write bit decides.
bool MayReplace(const std::string& path, const struct stat* existing,
                const std::string& folder, struct stat* folder_st) {
  if (existing != nullptr) {
    if (S_ISDIR(existing->st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!OwnerMayWrite(*existing) || access(path.c_str(), W_OK) != 0) {
      errno = EACCES;
      return false;
    }
  }
  if (stat(folder.c_str(), folder_st) != 0) return false;
  if (!S_ISDIR(folder_st->st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  if (!OwnerMayWrite(*folder_st) || access(folder.c_str(), W_OK) != 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

bool MayReplace(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return false;
  struct stat folder_st;
  return MayReplace(path, exists ? &st : nullptr, FolderOf(path), &folder_st);
}

// The file a replacement of host path `path` must put in place: a symbolic
// link is followed, so that replacing a linked file keeps the link.
std::string ReplacementTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;  // dangling: the link itself is replaced
  std::string out = real;
  free(real);
  return out;
}

// Gives the new file `fd` the owner of the file it replaces, whose stat() is
// `st` (best effort: only root may give a file away).
void KeepOwner(int fd, const struct stat& st) {
  if (st.st_uid != geteuid() || st.st_gid != getegid()) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not ours to give: the file now belongs to whoever runs us.
    }
  }
}

void KeepOwner(int fd, const std::string& replaced) {
  struct stat st;
  if (stat(replaced.c_str(), &st) == 0) KeepOwner(fd, st);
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

  bool ListFolder(const std::string& dir,
                  std::vector<DirEntry>* entries) override {
    entries->clear();
    const std::string host = HostPath(dir);
    DIR* folder = opendir(host.c_str());
    if (folder == nullptr) return false;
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
    bool ok = errno == 0;
    closedir(folder);
    if (!ok) {
      entries->clear();
      return false;
    }
    if (noted) internal::NoteListing(host, folder_st, *entries, special);
    std::sort(entries->begin(), entries->end(), NtfsOrder());
    return true;
  }

  bool GetFolderId(const std::string& dir, NodeId* id) override {
    struct stat st;
    if (stat(HostPath(dir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return false;
    }
    id->volume = static_cast<std::uint64_t>(st.st_dev);
    id->index = static_cast<std::uint64_t>(st.st_ino);
    return true;
  }

  bool RealPath(const std::string& path, std::string* real) override {
    std::string host = HostPath(path);
    if (host.empty()) return false;
    if (host[0] != '/') {
      char* cwd = getcwd(nullptr, 0);
      if (cwd == nullptr) return false;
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
      if (errno != ENOENT || host == "/") return false;
      std::size_t slash = host.rfind('/');
      missing.insert(0, host, slash);  // the name with its "/"
      host.resize(slash == 0 ? 1 : slash);
    }
    if (real->size() == 1) real->clear();  // "/" itself
    *real += missing;
    if (real->empty()) real->push_back('/');  // not = "/": a false -Wrestrict in GCC 12
    return true;
  }

  std::uint32_t GetAttributes(const std::string& path) override {
    struct stat st;
    if (stat(HostPath(path).c_str(), &st) != 0) return kInvalidAttributes;
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    return OwnerMayWrite(st) ? kAttrNormal : kAttrReadOnly;
  }

  bool SetAttributes(const std::string& path,
                     std::uint32_t attributes) override {
    if (attributes == kInvalidAttributes) return false;
    std::string host = HostPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    if (attributes & kAttrReadOnly) {
      mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
      mode |= S_IWUSR;
    }
    return mode == (st.st_mode & 07777) || chmod(host.c_str(), mode) == 0;
  }

  bool CreateFolder(const std::string& path) override {
    std::string host = HostPath(path);
    internal::PathCacheNote note(host);
    if (mkdir(host.c_str(), 0777) != 0) return false;
    note.Created();
    // A folder just made is empty: its listing needs no read (a walk pins
    // each folder it creates).
    struct stat st;
    if (stat(host.c_str(), &st) == 0) internal::NoteListing(host, st, {}, {});
    return true;
  }

  bool CopyFile(const std::string& from, const std::string& to,
                int* error) override {
    return CopyMapped(from, to, /*clear_read_only=*/false, error);
  }

  // Each path is mapped once, not once per call of the default.
  bool ClearReadOnlyAndCopy(const std::string& from, const std::string& to,
                            int* error) override {
    return CopyMapped(from, to, /*clear_read_only=*/true, error);
  }

 private:
  static bool CopyMapped(const std::string& from, const std::string& to,
                         bool clear_read_only, int* error) {
    const std::string source = HostPath(from);
    internal::Listed listed = internal::Listed::kUnknown;
    const std::string target = internal::HostPathListed(to, &listed);
    if (CopyHostFile(source, target, clear_read_only, error, listed)) {
      return true;
    }
    if (*error != ENOENT && *error != ENOTDIR) return false;
    // A pinned folder may have been renamed or re-cased under the walk:
    // map both paths again, checking every folder, and try once more where
    // that changed them.
    const std::string checked_source = internal::HostPathChecked(from);
    const std::string checked_target = internal::HostPathChecked(to);
    if (checked_source == source && checked_target == target) return false;
    return CopyHostFile(checked_source, checked_target, clear_read_only, error);
  }

  // What SetAttributes does for a file that GetAttributes calls read-only.
  static void ClearReadOnly(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) == 0) ClearReadOnly(host, &st);
  }
  static void ClearReadOnly(const std::string& host, struct stat* st) {
    if (!S_ISDIR(st->st_mode) && !OwnerMayWrite(*st) &&
        chmod(host.c_str(), (st->st_mode & 07777) | S_IWUSR) == 0) {
      st->st_mode |= S_IWUSR;
    }
  }
  // The same for the regular file open as `fd`.
  static void ClearReadOnly(int fd, struct stat* st) {
    if (!OwnerMayWrite(*st) &&
        fchmod(fd, (st->st_mode & 07777) | S_IWUSR) == 0) {
      st->st_mode |= S_IWUSR;
    }
  }

  // Copies as CopyFile does; with `clear_read_only`, first clears the
  // read-only bit of the source and of an existing target as ClearReadOnly
  // does, and never leaves the copy read-only.
  // `listed`: what the target's pinned folder listing says of it.
  static bool CopyHostFile(
      const std::string& source, std::string target, bool clear_read_only,
      int* error, internal::Listed listed = internal::Listed::kUnknown) {
    // The source is opened first so that its bit is cleared through the
    // open file, and one look at the target serves the link test, its bit,
    // its kind, the same-file test, the read-only test, its links, its size
    // and what it has on disk: a copy is a handful of system calls.
    struct stat source_st;
    int source_error = 0;
    int in = OpenForReading(source, &source_st, &source_error);
    if (clear_read_only) {
      if (in >= 0) {
        ClearReadOnly(in, &source_st);
      } else {
        ClearReadOnly(source);  // a folder or unreadable: as the default
      }
    }
    auto fail = [&](int e) {
      if (in >= 0) close(in);
      *error = e;
      return false;
    };
    if (in >= 0) {
      const mode_t mode = CopyMode(source_st, clear_read_only);
      if (QuickCopy(in, source_st, target, mode, clear_read_only, listed,
                    error)) {
        close(in);
        return *error == 0;
      }
    }
    struct stat target_st;
    bool target_exists = lstat(target.c_str(), &target_st) == 0;
    if (target_exists && S_ISLNK(target_st.st_mode)) {
      target = ReplacementTarget(target);
      target_exists = stat(target.c_str(), &target_st) == 0;
    }
    if (!target_exists && errno != ENOENT) return fail(errno);
    if (target_exists && clear_read_only) ClearReadOnly(target, &target_st);
    if (in < 0) return fail(source_error);
    CopyPlan plan{in, source_st, target, target_st,
                  CopyMode(source_st, clear_read_only)};
    if (!target_exists) {
      *error = CopyToNewFile(plan);
    } else if (S_ISDIR(target_st.st_mode)) {
      *error = EISDIR;
    } else if (!S_ISREG(target_st.st_mode)) {
      *error = kErrorNotRegularFile;  // opening a FIFO would block for ever
    } else {
      *error = CopyOverRegularFile(plan, -1);
    }
    close(in);
    return *error == 0;
  }

  // The permissions a copy of a file with `source_st` gets.
  static mode_t CopyMode(const struct stat& source_st, bool clear_read_only) {
    mode_t mode = source_st.st_mode & 07777;
    // The system clears the bit so that the copy can be changed; where the
    // source could not lose it (a read-only mount), the copy still must.
    if (clear_read_only) mode |= S_IWUSR;
    return mode;
  }

  // The copy's common cases with one look-up of the target's path instead
  // of two (a stat before the open), where the folder's pinned listing says
  // what is there: a new file where none is listed, else a listed regular
  // file opened for writing as it is (never a FIFO or device: opening one
  // could have effects). False, with nothing changed, where the case is
  // another one (a link, a read-only file the open refuses, a file made
  // meanwhile, nothing known): the caller then looks at the target first.
  // True when the copy was done or failed: *error tells which.
  static bool QuickCopy(int in, const struct stat& source_st,
                        const std::string& target, mode_t mode,
                        bool clear_read_only, internal::Listed listed,
                        int* error) {
    struct stat target_st {};
    CopyPlan plan{in, source_st, target, target_st, mode};
    if (listed == internal::Listed::kUnknown) return false;
    if (listed == internal::Listed::kAbsent) {
      const int e = CopyToNewFile(plan);
      if (e == EEXIST) return false;
      *error = e;
      return true;
    }
    // O_NOFOLLOW: a link is followed the careful way (see
    // ReplacementTarget).
    int out = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (out < 0) return false;
    if (fstat(out, &target_st) != 0 || !S_ISREG(target_st.st_mode)) {
      close(out);
      return false;
    }
    if (clear_read_only) ClearReadOnly(out, &target_st);
    *error = CopyOverRegularFile(plan, out);
    return true;
  }

  // One copy as CopyHostFile has looked at it.
  struct CopyPlan {
    int in;
    const struct stat& source_st;
    const std::string& target;
    const struct stat& target_st;  // when it exists
    mode_t mode;                   // the copy's permissions
  };

  // A copy over the regular file the plan has looked at, open for writing
  // as `out` (which this closes) or, when -1, not open yet. Returns 0 or
  // the error.
  static int CopyOverRegularFile(const CopyPlan& plan, int out) {
    auto refuse = [out](int e) {
      if (out >= 0) close(out);
      return e;
    };
    if (plan.target_st.st_dev == plan.source_st.st_dev &&
        plan.target_st.st_ino == plan.source_st.st_ino) {
      return refuse(kErrorSameFile);
    }
    if (!OwnerMayWrite(plan.target_st)) {
      return refuse(EACCES);  // read-only, as on Windows (root could write it)
    }
    if (plan.target_st.st_nlink > 1) {
      // Other names of the file (a `cp -al` snapshot) keep their contents.
      if (out >= 0) close(out);
      return ReplaceFile(plan);
    }
    return out >= 0 ? OverwriteOpen(plan, out) : OverwriteInPlace(plan);
  }

  // Gives the written file `out` the plan's mode (unless `current` already
  // is) and the source's modification time, as a Windows copy does, and
  // closes it. Returns 0 or the error.
  static int Finish(int out, const CopyPlan& plan, mode_t current) {
    int e = 0;
    if (plan.mode != current && fchmod(out, plan.mode) != 0) e = errno;
    const timespec times[2] = {{0, UTIME_OMIT}, plan.source_st.st_mtim};
    if (e == 0 && futimens(out, times) != 0) e = errno;
    if (close(out) != 0 && e == 0) e = errno;
    return e;
  }

  // A file where none was: written as it is created, removed again on
  // failure.
  static int CopyToNewFile(const CopyPlan& plan) {
    internal::PathCacheNote note(plan.target);
    // Created with its mode where the creation mask leaves that mode whole,
    // which saves a call per new file; else as 0600 and given it at the end.
    // Never more open than the mode it ends with.
    const mode_t mask = CreationMask();
    const bool mode_at_creation =
        mask != kUnknownMask && (plan.mode & 07000) == 0;
    const mode_t created = mode_at_creation ? plan.mode & ~mask : 0600;
    int out = open(plan.target.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK,
                   mode_at_creation ? plan.mode : 0600);
    if (out < 0) return errno;
    std::uint64_t copied = 0;
    int e = CopyContents(plan.in, out, Size(plan.source_st), &copied) ? 0 : errno;
    if (e == 0) {
      e = Finish(out, plan, created);
    } else {
      CloseQuietly(out);
    }
    if (e != 0) {
      unlink(plan.target.c_str());
      return e;
    }
    note.Created();
    return 0;
  }

  // An existing file, overwritten in place as a Windows copy and cp do: its
  // blocks are reused, where emptying it or renaming a new file over it
  // would make the file system free them and flush the new data at once,
  // which costs several times the copy. The space the copy needs beyond
  // what the file holds is taken before the first byte is written, so a
  // full disk fails the copy with the file as it was; where the file system
  // cannot reserve space, the file is replaced instead.
  static int OverwriteInPlace(const CopyPlan& plan) {
    int out = open(plan.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (out < 0) return errno;
    return OverwriteOpen(plan, out);
  }
  // The same for the target open as `out`, which this closes.
  static int OverwriteOpen(const CopyPlan& plan, int out) {
    const std::uint64_t size = Size(plan.source_st);
    const std::uint64_t held =
        static_cast<std::uint64_t>(plan.target_st.st_blocks) * 512;
    if (size > held &&
        fallocate(out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
      int e = errno;
      close(out);
      if (e == EOPNOTSUPP || e == ENOSYS) return ReplaceFile(plan);
      return e;
    }
    std::uint64_t copied = 0;
    int e = CopyContents(plan.in, out, size, &copied) ? 0 : errno;
    // Cut only what is left of a longer old version.
    if (e == 0 && copied < Size(plan.target_st) &&
        ftruncate(out, static_cast<off_t>(copied)) != 0) {
      e = errno;
    }
    if (e != 0) {
      CloseQuietly(out);
      return e;
    }
    return Finish(out, plan, plan.target_st.st_mode & 07777);
  }

  // An existing file replaced whole: the copy is written beside it and
  // renamed over it, so it changes only once complete.
  static int ReplaceFile(const CopyPlan& plan) {
    internal::PathCacheNote note(plan.target);
    std::string temp;
    int out = MakeTempFile(FolderOf(plan.target), &temp);
    if (out < 0) return errno;
    KeepOwner(out, plan.target_st);
    std::uint64_t copied = 0;
    int e = CopyContents(plan.in, out, Size(plan.source_st), &copied) ? 0 : errno;
    if (e == 0) {
      e = Finish(out, plan, 0600);
    } else {
      CloseQuietly(out);
    }
    if (e == 0 && rename(temp.c_str(), plan.target.c_str()) != 0) e = errno;
    if (e != 0) {
      unlink(temp.c_str());
      return e;
    }
    note.Created();
    return 0;
  }

  static std::uint64_t Size(const struct stat& st) {
    return static_cast<std::uint64_t>(st.st_size);
  }

 public:
  bool ReadFile(const std::string& path, std::string* data,
                int* error) override {
    data->clear();
    struct stat st;
    int fd = OpenForReading(HostPath(path), &st, error);
    if (fd < 0) return false;
    if (st.st_size > 0) data->reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        *error = errno;
        data->clear();
        CloseQuietly(fd);
        return false;
      }
      data->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
  }

  bool WriteFileAtomic(const std::string& path,
                       std::string_view data) override {
    std::string target = ReplacementTarget(HostPath(path));
    if (!MayReplace(target)) return false;
    mode_t mode = 0644;  // new files: no umask, as on Windows
    struct stat st;
    if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    internal::PathCacheNote note(target);
    std::string temp;
    int out = MakeTempFile(FolderOf(target), &temp);
    if (out < 0) return false;
    KeepOwner(out, target);
    bool ok = WriteAll(out, data.data(), data.size()) && fchmod(out, mode) == 0;
    ok = close(out) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
      UnlinkQuietly(temp);
      return false;
    }
    note.Created();
    return true;
  }

  bool CanWrite(const std::string& path) override {
    std::string target = HostPath(path);
    if (!target.empty() && target.back() == '/') return false;
    return MayReplace(target);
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

  std::FILE* OpenExclusive(const std::string& path, OpenMode mode,
                           int* error) override {
    std::string host = HostPath(path);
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
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    auto fail = [&](int e) -> std::FILE* {
      close(fd);
      *error = e;
      return nullptr;
    };
    struct stat st;
    if (fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    // Windows refuses to open a read-only file for writing.
    if (mode != OpenMode::kRead && !created && !OwnerMayWrite(st)) {
      return fail(EACCES);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno);
    // Emptied only once the lock is held, so a failed open never wipes a
    // file someone else holds.
    if (mode == OpenMode::kCreateOrEmpty && !created && ftruncate(fd, 0) != 0) {
      return fail(errno);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode == OpenMode::kRead ? "r" : "r+");
    if (file == nullptr) return fail(errno);
    return file;
  }

  bool RenameFolder(const std::string& from, const std::string& to) override {
    std::string source = HostPath(from);
    std::string target = HostPath(to);
    struct stat st;
    if (stat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Never over an existing entry: rename() would replace an empty folder.
    bool ok = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                        RENAME_NOREPLACE) == 0;
    if (!ok && (errno == EINVAL || errno == ENOSYS)) {
      // No RENAME_NOREPLACE on this file system: look first.
      ok = lstat(target.c_str(), &st) != 0 && errno == ENOENT &&
           rename(source.c_str(), target.c_str()) == 0;
    }
    // Cached listings of both folders are stale now.
    ForgetPathCache();
    return ok;
  }

  bool RemoveFile(const std::string& path) override {
    std::string host = HostPath(path);
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    bool ok = unlink(host.c_str()) == 0;
    ForgetPathCache();
    return ok;
  }

  bool RemoveFolder(const std::string& path) override {
    bool ok = rmdir(HostPath(path).c_str()) == 0;
    ForgetPathCache();
    return ok;
  }
};

}  // namespace

bool OpenFilesBlockWrites() { return false; }

FileSystem& HostFileSystem() {
  static PosixFileSystem* host = new PosixFileSystem;  // used until exit
  return *host;
}

}  // namespace platform
