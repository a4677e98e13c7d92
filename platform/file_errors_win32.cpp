/*
 * Maps Win32 system error codes onto the same portable functions: a not-found test, the codes for
 * failures the program raises itself, a file_cause category and message text. The int parameter
 * carries the DWORD code, so the switches cast it back before comparing. Codes without a fixed
 * text get the system's own message, trimmed.
 */
#include <string>

#include "platform/file_system.h"
#include "platform/win32_api.h"

namespace platform {

// A path on a drive letter that does not exist names nothing, so ERROR_INVALID_DRIVE counts as
// missing.
bool IsNotFoundError(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_DRIVE;
}

int NotFoundError() { return ERROR_FILE_NOT_FOUND; }
int AccessDeniedError() { return ERROR_ACCESS_DENIED; }
int SharingViolationError() { return ERROR_SHARING_VIOLATION; }

int FileErrorCause(int error) {
  using namespace file_cause;
  // The cast makes the comparison unsigned, so a code above INT_MAX that arrived as a negative int
  // still matches its constant.
  switch (static_cast<DWORD>(error)) {
    case NO_ERROR:
      return kNone;
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return kBadPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
      return kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return kInvalidFile;
    case ERROR_CURRENT_DIRECTORY:
      return kRemoveCurrentDir;
    case ERROR_CANNOT_MAKE:
      return kDirectoryFull;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return kBadSeek;
    case ERROR_SEEK:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
      return kHardIo;
    case ERROR_SHARING_VIOLATION:
      return kSharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_NOT_LOCKED:
    case ERROR_LOCK_FAILED:
      return kLockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return kDiskFull;
    case ERROR_HANDLE_EOF:
      return kEndOfFile;
    default:
      return kGeneric;
  }
}

std::string ErrorCause(int error) {
  // Checked as int in a switch of their own, first, so a program code equal to some system code
  // still gets the program's text.
  switch (error) {
    case kErrorNotRegularFile:
      return "special file (device or pipe)";
    case kErrorSameFile:
      return "same file";
  }
  switch (static_cast<DWORD>(error)) {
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
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // pointer-to-pointer cast. Language 0 lets the system choose. The returned length leaves out the
  // terminating null.
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0,
      nullptr);
  std::string cause = length > 0 && text != nullptr
                          ? std::string(text, length)
                          : "error " + std::to_string(error);
  LocalFree(text);
  // System messages end in a period and a line break: text ending ".\r\n" loses all three, and the
  // loop stops at the first other character.
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' ||
                            cause.back() == ' ' || cause.back() == '.')) {
    cause.pop_back();
  }
  return cause;
}

}  // namespace platform
