/*
 * Maps POSIX errno values onto the program's portable view of file failures: a test for a missing
 * file, the codes callers use when they raise such failures themselves, a file_cause category, and
 * a short text for messages.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace platform {

// ENOTDIR counts as missing too: a path whose middle part is a file names nothing, as "a.txt/b"
// does when a.txt is a file.
bool IsNotFoundError(int error) { return error == ENOENT || error == ENOTDIR; }

int NotFoundError() { return ENOENT; }
int AccessDeniedError() { return EACCES; }
int SharingViolationError() { return EWOULDBLOCK; }

int FileErrorCause(int error) {
  using namespace file_cause;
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

// The program's own codes kErrorNotRegularFile and kErrorSameFile share this switch with errno
// values, so they must differ from every errno listed here, or the duplicate case labels would not
// compile.
std::string ErrorCause(int error) {
  switch (error) {
    case kErrorNotRegularFile:
      return "special file (FIFO, socket or device)";
    case kErrorSameFile:
      return "same file";
    case ENOSPC:
      return "disk full";
    case EDQUOT:
      return "disk quota exceeded";
    case EACCES:
    case EPERM:
      return "access denied";
    case EROFS:
      return "read-only file system";
    case EISDIR:
      return "is a folder";
    case ENOENT:
      return "not found";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
      return "busy";
    case EIO:
      return "input/output error";
    case EFBIG:
      return "file too large";
    case ENAMETOOLONG:
      return "name too long";
    default: {
      // glibc's description of the number, or nullptr for one it does not know; an unknown 1234
      // then becomes "error 1234".
      const char* text = strerrordesc_np(error);
      if (text != nullptr) return text;
      std::string out = "error ";  // appended, not "a" + b: GCC 12 warns
      out += std::to_string(error);  // falsely of overlap in Release builds
      return out;
    }
  }
}

}  // namespace platform
