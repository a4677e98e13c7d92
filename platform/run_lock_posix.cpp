// Lock files on POSIX: flock() on the open file. Locks of separate opens
// exclude each other, in one process too, and the system drops them when
// the process ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/path_map.h"
#include "platform/run_lock.h"

namespace platform {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
    if (text.size() > 65536) break;  // a lock file of ours is a few lines
  }
  return text;
}

class PosixLockFile : public LockFile {
 public:
  PosixLockFile(int fd, std::string host) : fd_(fd), host_(std::move(host)) {}
  ~PosixLockFile() override { close(fd_); }

  Error Write(std::string_view text) override {
    if (ftruncate(fd_, 0) != 0) return PosixError(host_, errno);
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t put = pwrite(fd_, text.data() + done, text.size() - done,
                           static_cast<off_t>(done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return PosixError(host_, errno);
      }
      done += static_cast<std::size_t>(put);
    }
    return fdatasync(fd_) == 0 ? Error() : PosixError(host_, errno);
  }

  Error Remove() override {
    return unlink(host_.c_str()) == 0 ? Error() : PosixError(host_, errno);
  }

 private:
  int fd_;
  std::string host_;
};

}  // namespace

Error TakeLockFile(const std::string& path, std::unique_ptr<LockFile>* lock,
                   std::string* text, LockWait wait) {
  lock->reset();
  text->clear();
  const std::string host = HostPath(path);
  // A holder removes its file before it lets go: a lock won on a removed
  // file is no lock, so the file is opened again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd =
        open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return PosixError(host, errno);
    int locked;
    do {
      locked = flock(fd, LOCK_EX | (wait == LockWait::kNo ? LOCK_NB : 0));
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      int e = errno;
      *text = ReadAll(fd);
      close(fd);
      return e == EWOULDBLOCK ? Error(Error::kSharingViolation, host)
                              : PosixError(host, e);
    }
    struct stat held;
    struct stat named;
    if (fstat(fd, &held) == 0 && lstat(host.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      *text = ReadAll(fd);
      *lock = std::make_unique<PosixLockFile>(fd, host);
      return Error();
    }
    close(fd);
  }
  return Error(Error::kSharingViolation, host);
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace platform
