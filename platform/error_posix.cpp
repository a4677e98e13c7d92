// The one place where POSIX error numbers become Errors, and their texts.

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"

namespace platform {
namespace {

// Numbers not listed, such as EBUSY or EFBIG, fall to kOther; EISDIR counts as access denied, the
// same cause as EACCES.
Error::Cause CauseOf(int code) {
  switch (code) {
    case ENOENT:
      return Error::kNotFound;
    case ENOTDIR:
      return Error::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return Error::kBadPath;
    case EMFILE:
    case ENFILE:
      return Error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return Error::kAccessDenied;
    case EIO:
      return Error::kHardIo;
    case EWOULDBLOCK:  // the lock of an exclusive open is held elsewhere
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
      return Error::kSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return Error::kDiskFull;
    case EEXIST:
      return Error::kAlreadyExists;
    default:
      return Error::kOther;
  }
}

// The error number a failure of `cause` without one reads as.
int CodeOf(Error::Cause cause) {
  switch (cause) {
    case Error::kNotFound:
      return ENOENT;
    case Error::kPathNotFound:
      return ENOTDIR;
    case Error::kBadPath:
      return EINVAL;
    case Error::kAccessDenied:
      return EACCES;
    case Error::kSharingViolation:
    case Error::kLockViolation:
      return EWOULDBLOCK;
    case Error::kDiskFull:
    case Error::kFolderFull:
      return ENOSPC;
    case Error::kTooManyOpenFiles:
      return EMFILE;
    case Error::kHardIo:
      return EIO;
    case Error::kInvalidHandle:
      return EBADF;
    case Error::kCurrentFolder:
      return EBUSY;
    case Error::kBadSeek:
      return ESPIPE;
    case Error::kAlreadyExists:
      return EEXIST;
    // kOther and kEndOfFile land here, and Reason then says "unknown error"; several causes share
    // one number, so kFolderFull reads as "disk full" and kLockViolation as "busy".
    default:
      return 0;
  }
}

// Words of its own for the common numbers; any other number takes strerrordesc_np's text, which is
// nullptr for a number it does not know, and then "error N".
std::string CodeText(int code) {
  switch (code) {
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
      const char* text = strerrordesc_np(code);
      if (text != nullptr) return text;
      std::string out = "error ";  // appended, not "a" + b: GCC 12 warns
      out += std::to_string(code);   // falsely of overlap in Release builds
      return out;
    }
  }
}

}  // namespace

// A code of 0 still yields kOther and the 0 is kept, so Reason finds no code, CodeOf gives 0 for
// kOther, and the text is "unknown error".
Error PosixError(std::string path, int code) {
  return Error(code == 0 ? Error::kOther : CauseOf(code), code,
               std::move(path));
}

// Reads errno as it stands, so it must come straight after the failed stdio call, before any other
// call can change errno.
Error StreamError(std::string path) { return PosixError(std::move(path), errno); }

std::string Error::Reason() const {
  switch (cause_) {
    case kNone:
      return "";
    case kNotRegularFile:
      return "special file (FIFO, socket or device)";
    case kSameFile:
      return "same file";
    default:
      break;
  }
  // A stored code wins over the cause; Error(kNotFound, "") has none, so ENOENT stands in and it
  // reads "not found".
  const int code = code_ != 0 ? code_ : CodeOf(cause_);
  return code != 0 ? CodeText(code) : "unknown error";
}

}  // namespace platform
