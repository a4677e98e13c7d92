// The POSIX host's file copy. A copy is a handful of system calls: one look
// at each file, copy_file_range, and the mode and time given through the
// open file. Every failure becomes an Error here, through PosixError.

#include "platform/file_copy_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/path_cache.h"
#include "platform/path_map.h"

namespace platform::posix_fs {
namespace {

// Buffer of the plain read/write copy used where copy_file_range cannot be:
// the file's size within these bounds.
constexpr std::size_t kCopyBufferSize = 1 << 20;
constexpr std::size_t kMinCopyBufferSize = 1 << 16;
// Largest chunk handed to one copy_file_range call.
constexpr std::size_t kCopyChunk = 1 << 30;

// Copies `in` to `out` from their current offsets: `size` bytes, the size
// fstat() gave, or fewer where `in` ends sooner. A file that grows meanwhile
// is copied as it was when opened, and no extra call is needed to find the
// end. *copied gets the bytes written. 0 copies to the end. On failure
// returns false with errno set.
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

// Gives the new file `fd` the owner of the file it replaces, whose stat() is
// `st`.
void KeepOwner(int fd, const struct stat& st) {
  if (st.st_uid != geteuid() || st.st_gid != getegid()) {
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not ours to give: the file now belongs to whoever runs us.
    }
  }
}

std::uint64_t Size(const struct stat& st) {
  return static_cast<std::uint64_t>(st.st_size);
}

// What SetAttributes does for a file that GetAttributes calls read-only.
void ClearReadOnly(const std::string& host, struct stat* st) {
  if (!S_ISDIR(st->st_mode) && !OwnerMayWrite(*st) &&
      chmod(host.c_str(), (st->st_mode & 07777) | S_IWUSR) == 0) {
    st->st_mode |= S_IWUSR;
  }
}
void ClearReadOnly(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) == 0) ClearReadOnly(host, &st);
}
// The same for the regular file open as `fd`.
void ClearReadOnly(int fd, struct stat* st) {
  if (!OwnerMayWrite(*st) &&
      fchmod(fd, (st->st_mode & 07777) | S_IWUSR) == 0) {
    st->st_mode |= S_IWUSR;
  }
}

// ClearReadOnly for an existing target of a copy: a file with other names
// (a saved copy made of hard links) keeps its bit, which those names share,
// and counts as writable: the copy replaces it instead of writing through
// (see CopyOverRegularFile), and the replacement is never read-only.
void ClearTargetReadOnly(const std::string& host, struct stat* st) {
  if (S_ISREG(st->st_mode) && st->st_nlink > 1) {
    st->st_mode |= S_IWUSR;
    return;
  }
  ClearReadOnly(host, st);
}
void ClearTargetReadOnly(int fd, struct stat* st) {
  if (st->st_nlink > 1) {
    st->st_mode |= S_IWUSR;
    return;
  }
  ClearReadOnly(fd, st);
}

// The permissions a copy of a file with `source_st` gets.
mode_t CopyMode(const struct stat& source_st, bool clear_read_only) {
  mode_t mode = source_st.st_mode & 07777;
  // The system clears the bit so that the copy can be changed; where the
  // source could not lose it (a read-only mount), the copy still must.
  if (clear_read_only) mode |= S_IWUSR;
  return mode;
}

// One copy as CopyHostFile has looked at it.
struct CopyPlan {
  int in;
  const struct stat& source_st;
  const std::string& target;
  const struct stat& target_st;  // when it exists
  mode_t mode;                   // the copy's permissions

  // The target's error for error number `code`.
  Error Fail(int code) const { return PosixError(target, code); }
};

// Gives the written file `out` the plan's mode (unless `current` already
// is) and the source's modification time, as a Windows copy does, and
// closes it.
Error Finish(int out, const CopyPlan& plan, mode_t current) {
  int e = 0;
  if (plan.mode != current && fchmod(out, plan.mode) != 0) e = errno;
  const timespec times[2] = {{0, UTIME_OMIT}, plan.source_st.st_mtim};
  if (e == 0 && futimens(out, times) != 0) e = errno;
  if (close(out) != 0 && e == 0) e = errno;
  return e == 0 ? Error() : plan.Fail(e);
}

// The contents, then Finish, for the new file `out`; closes it either way.
Error WriteNew(int out, const CopyPlan& plan, mode_t current) {
  std::uint64_t copied = 0;
  if (!CopyContents(plan.in, out, Size(plan.source_st), &copied)) {
    const int e = errno;
    close(out);
    return plan.Fail(e);
  }
  return Finish(out, plan, current);
}

// A file where none was: written as it is created, removed again on
// failure.
Error CopyToNewFile(const CopyPlan& plan) {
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
  if (out < 0) return plan.Fail(errno);
  Error error = WriteNew(out, plan, created);
  if (!error.ok()) {
    unlink(plan.target.c_str());
    return error;
  }
  note.Created();
  return error;
}

// An existing file replaced whole: the copy is written beside it and
// put in its place, so it changes only once complete.
Error ReplaceFile(const CopyPlan& plan) {
  internal::PathCacheNote note(plan.target);
  std::string temp;
  int out = MakeTempFile(FolderOf(plan.target), &temp);
  if (out < 0) return plan.Fail(errno);
  KeepOwner(out, plan.target_st);
  Error error = WriteNew(out, plan, 0600);
  if (error.ok()) {
    if (int e = PutInPlace(temp, plan.target); e != 0) error = plan.Fail(e);
  }
  if (!error.ok()) {
    unlink(temp.c_str());
    return error;
  }
  note.Created();
  return error;
}

// An existing file, overwritten in place as a Windows copy and cp do: its
// blocks are reused, where emptying it or renaming a new file over it
// would make the file system free them and flush the new data at once,
// which costs several times the copy. The space the copy needs beyond
// what the file holds is taken before the first byte is written, so a
// full disk fails the copy with the file as it was; where the file system
// cannot reserve space, the file is replaced instead. `out` is the target
// open for writing, which this closes.
Error OverwriteOpen(const CopyPlan& plan, int out) {
  const std::uint64_t size = Size(plan.source_st);
  const std::uint64_t held =
      static_cast<std::uint64_t>(plan.target_st.st_blocks) * 512;
  if (size > held &&
      fallocate(out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
    int e = errno;
    close(out);
    if (e == EOPNOTSUPP || e == ENOSYS) return ReplaceFile(plan);
    return plan.Fail(e);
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
    return plan.Fail(e);
  }
  return Finish(out, plan, plan.target_st.st_mode & 07777);
}
// The same for the target not open yet.
Error OverwriteInPlace(const CopyPlan& plan) {
  int out = open(plan.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (out < 0) return plan.Fail(errno);
  return OverwriteOpen(plan, out);
}

// A copy over the regular file the plan has looked at, open for writing
// as `out` (which this closes) or, when -1, not open yet.
Error CopyOverRegularFile(const CopyPlan& plan, int out) {
  auto refuse = [out](Error error) {
    if (out >= 0) close(out);
    return error;
  };
  if (plan.target_st.st_dev == plan.source_st.st_dev &&
      plan.target_st.st_ino == plan.source_st.st_ino) {
    return refuse(Error(Error::kSameFile, plan.target));
  }
  if (!OwnerMayWrite(plan.target_st)) {
    // Read-only, as on Windows (root could write it).
    return refuse(plan.Fail(EACCES));
  }
  if (plan.target_st.st_nlink > 1) {
    // Other names of the file (a `cp -al` snapshot) keep their contents.
    if (out >= 0) close(out);
    return ReplaceFile(plan);
  }
  return out >= 0 ? OverwriteOpen(plan, out) : OverwriteInPlace(plan);
}

// The copy's common cases with one look-up of the target's path instead
// of two (a stat before the open), where the folder's pinned listing says
// what is there: a new file where none is listed, else a listed regular
// file opened for writing as it is (never a FIFO or device: opening one
// could have effects). False, with nothing changed, where the case is
// another one (a link, a read-only file the open refuses, a file made
// meanwhile, nothing known): the caller then looks at the target first.
// True when the copy was done or failed: *error tells which.
bool QuickCopy(int in, const struct stat& source_st, const std::string& target,
               mode_t mode, bool clear_read_only, internal::Listed listed,
               Error* error) {
  struct stat target_st {};
  CopyPlan plan{in, source_st, target, target_st, mode};
  if (listed == internal::Listed::kUnknown) return false;
  if (listed == internal::Listed::kAbsent) {
    Error made = CopyToNewFile(plan);
    if (made.cause() == Error::kAlreadyExists) return false;
    *error = std::move(made);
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
  if (clear_read_only) ClearTargetReadOnly(out, &target_st);
  *error = CopyOverRegularFile(plan, out);
  return true;
}

// Copies host file `source` over `target`; with `clear_read_only`, first
// clears the read-only bit of the source and of an existing target as
// ClearReadOnly does, and never leaves the copy read-only.
// `listed`: what the target's pinned folder listing says of it.
Error CopyHostFile(const std::string& source, std::string target,
                   bool clear_read_only,
                   internal::Listed listed = internal::Listed::kUnknown) {
  // The source is opened first so that its bit is cleared through the
  // open file, and one look at the target serves the link test, its bit,
  // its kind, the same-file test, the read-only test, its links, its size
  // and what it has on disk: a copy is a handful of system calls.
  struct stat source_st;
  Error source_error;
  int in = OpenForReading(source, &source_st, &source_error);
  if (clear_read_only) {
    if (in >= 0) {
      ClearReadOnly(in, &source_st);
    } else {
      ClearReadOnly(source);  // a folder or unreadable: as the default
    }
  }
  auto fail = [&](Error error) {
    if (in >= 0) close(in);
    return error;
  };
  if (in >= 0) {
    const mode_t mode = CopyMode(source_st, clear_read_only);
    Error error;
    if (QuickCopy(in, source_st, target, mode, clear_read_only, listed,
                  &error)) {
      close(in);
      return error;
    }
  }
  struct stat target_st;
  bool target_exists = lstat(target.c_str(), &target_st) == 0;
  if (target_exists && S_ISLNK(target_st.st_mode)) {
    target = ReplacementTarget(target);
    target_exists = stat(target.c_str(), &target_st) == 0;
  }
  if (!target_exists && errno != ENOENT) return fail(PosixError(target, errno));
  if (target_exists && clear_read_only) ClearTargetReadOnly(target, &target_st);
  if (in < 0) return fail(std::move(source_error));
  CopyPlan plan{in, source_st, target, target_st,
                CopyMode(source_st, clear_read_only)};
  Error error;
  if (!target_exists) {
    error = CopyToNewFile(plan);
  } else if (S_ISDIR(target_st.st_mode)) {
    error = plan.Fail(EISDIR);
  } else if (!S_ISREG(target_st.st_mode)) {
    // Opening a FIFO would block for ever.
    error = Error(Error::kNotRegularFile, target);
  } else {
    error = CopyOverRegularFile(plan, -1);
  }
  close(in);
  return error;
}

}  // namespace

// Where the host can, the two names are swapped and the old file's
// name then removed: a plain rename over an existing file makes ext4 write
// the new file's data out at once (its guard for programs that never
// sync), which the caller would wait for, file by file, while the one
// swap leaves the writing to the host's own time. Either way the target
// changes only once the new file is whole.
int PutInPlace(const std::string& temp, const std::string& target) {
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
                RENAME_EXCHANGE) == 0) {
    if (unlink(temp.c_str()) == 0) return 0;
    const int e = errno;
    // Swapped with something that is not a file (a folder made there
    // meanwhile): it goes back.
    renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
              RENAME_EXCHANGE);
    return e;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) return errno;
#endif
  return rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

Error BreakLink(const std::string& host_path) {
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_nlink <= 1) {
    return Error();
  }
  Error error;
  struct stat in_st;
  int in = OpenForReading(host_path, &in_st, &error);
  if (in < 0) return error;
  // Its own copy with its permissions, owner and time, put in its place.
  CopyPlan plan{in, in_st, host_path, in_st, in_st.st_mode & 07777};
  error = ReplaceFile(plan);
  close(in);
  return error;
}

Error CopyMapped(const std::string& from, const std::string& to,
                 bool clear_read_only) {
  const std::string source = HostPath(from);
  internal::Listed listed = internal::Listed::kUnknown;
  const std::string target = internal::HostPathListed(to, &listed);
  Error error = CopyHostFile(source, target, clear_read_only, listed);
  if (error.ok() || !error.IsNotFound()) return error;
  // A pinned folder may have been renamed or re-cased under the walk:
  // map both paths again, checking every folder, and try once more where
  // that changed them.
  const std::string checked_source = internal::HostPathChecked(from);
  const std::string checked_target = internal::HostPathChecked(to);
  if (checked_source == source && checked_target == target) return error;
  return CopyHostFile(checked_source, checked_target, clear_read_only);
}

std::string FolderOf(const std::string& path) {
  std::string entry = path;
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  std::size_t slash = entry.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : entry.substr(0, slash);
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

int OpenForReading(const std::string& path, struct stat* st, Error* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = PosixError(path, errno);
    return -1;
  }
  if (fstat(fd, st) != 0) {
    *error = PosixError(path, errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    *error = S_ISDIR(st->st_mode) ? PosixError(path, EISDIR)
                                  : Error(Error::kNotRegularFile, path);
    close(fd);
    return -1;
  }
  // O_NONBLOCK stays: it has no effect on a regular file, and clearing it
  // would cost two calls per file.
  return fd;
}

int MakeTempFile(const std::string& folder, std::string* temp_path) {
  *temp_path = folder + "/.inilifter-XXXXXX";
  return mkostemp(temp_path->data(), O_CLOEXEC);
}

std::string ReplacementTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;  // dangling: the link itself is replaced
  std::string out = real;
  free(real);
  return out;
}

void KeepOwner(int fd, const std::string& replaced) {
  struct stat st;
  if (stat(replaced.c_str(), &st) == 0) KeepOwner(fd, st);
}

}  // namespace platform::posix_fs
