// What a call of the host layer reports: success, or why it failed.
//
// A system's code is translated into an Error in one place per host:
// PosixError (error_posix.cpp) and WindowsError (error_win32.cpp). Code
// above platform/ reads the cause, never a system code. A failure the layer
// finds itself (a copy onto its source), or one a file system that is not
// the host's reports (the preview's overlay, test doubles), has a cause and
// no system code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

class Error;

// The host's error for system code `code` about `path`, the one file or
// folder the failed call concerns. `code` 0 (a failure that left no code)
// is still a failure. Each is defined on its own host only.
Error PosixError(std::string path, int code);             // errno
Error WindowsError(std::string path, unsigned long code);  // GetLastError

class Error {
 public:
  // The causes a caller may tell apart. Beside the plain ones, the host
  // keeps each cause of the framework's file exception apart, as its texts
  // tell them apart.
  enum Cause : std::uint8_t {
    kNone,              // success
    kNotFound,          // no such file
    kPathNotFound,      // a folder on the way is missing, or is a file
    kBadPath,           // a name the system does not take
    kAccessDenied,      // refused: permissions, read-only, a folder
    kSharingViolation,  // held by an exclusive open elsewhere
    kLockViolation,     // a locked range
    kDiskFull,          // no space left, or over the quota
    kTooManyOpenFiles,
    kHardIo,            // the device failed
    kInvalidHandle,     // Windows only, as are the four below
    kCurrentFolder,     // a folder removed while it is the current one
    kFolderFull,        // no entry left in the folder
    kBadSeek,
    kEndOfFile,
    kNotRegularFile,    // a FIFO, socket or device, never opened
    kSameFile,          // a copy onto its own source
    kAlreadyExists,
    kOther,
  };

  // Success.
  Error() = default;
  // A failure with no system code behind it. REQUIRES: cause != kNone.
  Error(Cause cause, std::string path) : cause_(cause), path_(std::move(path)) {}

  bool ok() const { return cause_ == kNone; }
  Cause cause() const { return cause_; }
  // A missing file, or a missing folder on its way.
  bool IsNotFound() const {
    return cause_ == kNotFound || cause_ == kPathNotFound;
  }
  // The system's code (errno, GetLastError); 0 where there was none.
  int code() const { return code_; }
  // The file or folder the failure concerns, as the layer named it (on
  // POSIX the host path); may be empty.
  const std::string& path() const { return path_; }

  // A short text for the user saying why the call failed ("disk full",
  // "access denied", "special file ...", else the system's own words), in
  // the host's words for the code, or for the cause where there is none.
  std::string Reason() const;

 private:
  friend Error PosixError(std::string path, int code);
  friend Error WindowsError(std::string path, unsigned long code);
  Error(Cause cause, int code, std::string path)
      : cause_(cause), code_(code), path_(std::move(path)) {}

  Cause cause_ = kNone;
  int code_ = 0;
  std::string path_;
};

// The error a failed stdio call of this thread left (fclose of a stream
// the host layer opened), about `path`.
Error StreamError(std::string path);

}  // namespace platform
