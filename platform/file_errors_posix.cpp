#include <cerrno>

#include "platform/file_system.h"

namespace platform {

bool IsNotFoundError(int error) { return error == ENOENT || error == ENOTDIR; }

int NotFoundError() { return ENOENT; }
int AccessDeniedError() { return EACCES; }
int SharingViolationError() { return EWOULDBLOCK; }

int FileErrorCause(int error) {
  // Cause numbers of the framework's file exception.
  constexpr int kNone = 0;
  constexpr int kGeneric = 1;
  constexpr int kFileNotFound = 2;
  constexpr int kBadPath = 3;
  constexpr int kTooManyOpenFiles = 4;
  constexpr int kAccessDenied = 5;
  constexpr int kHardIo = 10;
  constexpr int kSharingViolation = 11;
  constexpr int kDiskFull = 13;
  switch (error) {
    case 0:
      return kNone;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return kBadPath;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
    case EIO:
      return kHardIo;
    case EWOULDBLOCK:  // the lock of an exclusive open is held elsewhere
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
      return kSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    default:
      return kGeneric;
  }
}

}  // namespace platform
