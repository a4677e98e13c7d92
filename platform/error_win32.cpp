// The one place where Windows error codes become Errors, and their texts.

#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "platform/win32_api.h"

namespace platform {
namespace {

// Besides the plain cases, network names that cannot be reached and ERROR_DIRECTORY count as bad
// paths, ERROR_INVALID_DRIVE as a missing folder so that IsNotFound holds for it, and the device
// faults as kHardIo; anything else is kOther.
Error::Cause CauseOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return Error::kNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return Error::kPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return Error::kBadPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return Error::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
      return Error::kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return Error::kInvalidHandle;
    case ERROR_CURRENT_DIRECTORY:
      return Error::kCurrentFolder;
    case ERROR_CANNOT_MAKE:
      return Error::kFolderFull;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return Error::kBadSeek;
    case ERROR_SEEK:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
      return Error::kHardIo;
    case ERROR_SHARING_VIOLATION:
      return Error::kSharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_NOT_LOCKED:
    case ERROR_LOCK_FAILED:
      return Error::kLockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return Error::kDiskFull;
    case ERROR_HANDLE_EOF:
      return Error::kEndOfFile;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return Error::kAlreadyExists;
    default:
      return Error::kOther;
  }
}

// The code a failure of `cause` without one reads as.
DWORD CodeOf(Error::Cause cause) {
  switch (cause) {
    case Error::kNotFound:
      return ERROR_FILE_NOT_FOUND;
    case Error::kPathNotFound:
      return ERROR_PATH_NOT_FOUND;
    case Error::kBadPath:
      return ERROR_INVALID_NAME;
    case Error::kAccessDenied:
      return ERROR_ACCESS_DENIED;
    case Error::kSharingViolation:
      return ERROR_SHARING_VIOLATION;
    case Error::kLockViolation:
      return ERROR_LOCK_VIOLATION;
    case Error::kDiskFull:
      return ERROR_DISK_FULL;
    case Error::kTooManyOpenFiles:
      return ERROR_TOO_MANY_OPEN_FILES;
    case Error::kHardIo:
      return ERROR_IO_DEVICE;
    case Error::kInvalidHandle:
      return ERROR_INVALID_HANDLE;
    case Error::kCurrentFolder:
      return ERROR_CURRENT_DIRECTORY;
    case Error::kFolderFull:
      return ERROR_CANNOT_MAKE;
    case Error::kBadSeek:
      return ERROR_NEGATIVE_SEEK;
    case Error::kEndOfFile:
      return ERROR_HANDLE_EOF;
    case Error::kAlreadyExists:
      return ERROR_ALREADY_EXISTS;
    default:
      // kOther, kNotRegularFile and kSameFile reach NO_ERROR here; Reason answers the last two
      // itself and says "unknown error" for kOther.
      return NO_ERROR;
  }
}

// Short words of the layer's own for the common codes; FormatMessageA is asked only when none of
// them fits.
std::string CodeText(DWORD code) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "disk full";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_WRITE_PROTECT:
      return "write-protected";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "not found";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "busy";
    case ERROR_FILENAME_EXCED_RANGE:
      return "name too long";
  }
  // The system's own words, in its language and ANSI code page.
  char* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
  // `text`, hence the address of the pointer passed as char*; the returned length excludes the
  // terminating null, and IGNORE_INSERTS keeps placeholders such as %1 as text instead of reading
  // arguments that are not passed. Language 0 lets the system choose.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // A length of 0 means the system has no text for the code; the fallback prints the code as a
  // signed int.
  std::string cause = length > 0 && text != nullptr
                          ? std::string(text, length)
                          : "error " + std::to_string(static_cast<int>(code));
  // Frees the buffer FormatMessageA allocated, which belongs to LocalFree rather than delete or
  // free.
  LocalFree(text);
  // System texts end in a full stop and a line break; trimming from the back removes them, as the
  // test checks.
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' ||
                            cause.back() == ' ' || cause.back() == '.')) {
    cause.pop_back();
  }
  return cause;
}

}  // namespace

Error WindowsError(std::string path, unsigned long code) {
  // NO_ERROR still yields a failure, kOther, and keeps 0 as its code, so Reason says "unknown
  // error"; every code is stored as an int.
  return Error(code == NO_ERROR ? Error::kOther : CauseOf(code),
               static_cast<int>(code), std::move(path));
}

// The runtime keeps the system's code of a failed stdio call apart from
// its errno.
Error StreamError(std::string path) {
  // Reads _doserrno as it stands, so it has to follow the failed call before another runtime call
  // overwrites it.
  return WindowsError(std::move(path), _doserrno);
}

std::string Error::Reason() const {
  switch (cause_) {
    case kNone:
      return "";
    case kNotRegularFile:
      return "special file (device or pipe)";
    case kSameFile:
      return "same file";
    default:
      break;
  }
  // code_ is cast back to DWORD, so a code stored as a negative int returns to its original value;
  // without one, CodeOf supplies it, e.g. kSharingViolation gives ERROR_SHARING_VIOLATION, which
  // reads "busy".
  const DWORD code = code_ != 0 ? static_cast<DWORD>(code_) : CodeOf(cause_);
  return code != NO_ERROR ? CodeText(code) : "unknown error";
}

}  // namespace platform
