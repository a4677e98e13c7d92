/*
 * Checks WindowsError and Reason on Windows: each listed system code gives its cause and keeps
 * code and path as given, ERROR_INVALID_DRIVE joins the two codes IsNotFound accepts, and Reason
 * gives the layer's own short words where it has them and otherwise the system's message, trimmed.
 */
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/win32_api.h"

namespace platform {
namespace {

TEST(WindowsErrorTest, CauseOfEachSystemError) {
  struct Case {
    DWORD code;
    Error::Cause cause;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, Error::kNotFound},
      {ERROR_PATH_NOT_FOUND, Error::kPathNotFound},
      {ERROR_INVALID_DRIVE, Error::kPathNotFound},
      {ERROR_INVALID_NAME, Error::kBadPath},
      {ERROR_DIRECTORY, Error::kBadPath},
      {ERROR_TOO_MANY_OPEN_FILES, Error::kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, Error::kAccessDenied},
      {ERROR_WRITE_PROTECT, Error::kAccessDenied},
      {ERROR_INVALID_HANDLE, Error::kInvalidHandle},
      {ERROR_CURRENT_DIRECTORY, Error::kCurrentFolder},
      {ERROR_CANNOT_MAKE, Error::kFolderFull},
      {ERROR_NEGATIVE_SEEK, Error::kBadSeek},
      {ERROR_CRC, Error::kHardIo},
      {ERROR_SHARING_VIOLATION, Error::kSharingViolation},
      {ERROR_LOCK_VIOLATION, Error::kLockViolation},
      {ERROR_DISK_FULL, Error::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, Error::kDiskFull},
      {ERROR_HANDLE_EOF, Error::kEndOfFile},
      {ERROR_ALREADY_EXISTS, Error::kAlreadyExists},
      {ERROR_NOT_ENOUGH_MEMORY, Error::kOther},
      // A failure that left no code is a failure still.
      {NO_ERROR, Error::kOther},
  };
  for (const Case& c : cases) {
    const Error error = WindowsError("C:\\x", c.code);
    EXPECT_FALSE(error.ok()) << "error " << c.code;
    EXPECT_EQ(error.cause(), c.cause) << "error " << c.code;
    // The DWORD is compared after the same int cast WindowsError applies when it stores it.
    EXPECT_EQ(error.code(), static_cast<int>(c.code));
    EXPECT_EQ(error.path(), "C:\\x");
  }
}

TEST(WindowsErrorTest, NotFound) {
  EXPECT_TRUE(WindowsError("", ERROR_FILE_NOT_FOUND).IsNotFound());
  EXPECT_TRUE(WindowsError("", ERROR_PATH_NOT_FOUND).IsNotFound());
  // An invalid drive is a missing folder on the way, so it counts as not found.
  EXPECT_TRUE(WindowsError("", ERROR_INVALID_DRIVE).IsNotFound());
  EXPECT_FALSE(WindowsError("", ERROR_ACCESS_DENIED).IsNotFound());
  EXPECT_FALSE(Error().IsNotFound());
}

TEST(WindowsErrorTest, ReasonsInTheHostsWords) {
  struct Case {
    Error error;
    const char* reason;
  } cases[] = {
      {WindowsError("", ERROR_DISK_FULL), "disk full"},
      {WindowsError("", ERROR_ACCESS_DENIED), "access denied"},
      {WindowsError("", ERROR_WRITE_PROTECT), "write-protected"},
      {WindowsError("", ERROR_PATH_NOT_FOUND), "not found"},
      {WindowsError("", ERROR_LOCK_VIOLATION), "busy"},
      {WindowsError("", ERROR_FILENAME_EXCED_RANGE), "name too long"},
      {Error(Error::kNotRegularFile, ""), "special file (device or pipe)"},
      {Error(Error::kSameFile, ""), "same file"},
      // Without a code, as the code the cause stands for reads.
      {Error(Error::kNotFound, ""), "not found"},
      {Error(Error::kAccessDenied, ""), "access denied"},
      {Error(Error::kSharingViolation, ""), "busy"},
      {Error(Error::kOther, ""), "unknown error"},
  };
  for (const Case& c : cases) {
    // ERROR_LOCK_VIOLATION and ERROR_SHARING_VIOLATION share "busy", and a cause built without a
    // code reads as the code CodeOf gives for it.
    EXPECT_EQ(c.error.Reason(), c.reason) << c.error.code();
  }
  // Other codes in the system's own words, without the closing full stop.
  const std::string words = WindowsError("", ERROR_NOT_ENOUGH_MEMORY).Reason();
  // ERROR_NOT_ENOUGH_MEMORY has no words of the layer's own, so this text comes from
  // FormatMessageA; its wording follows the system's language, so only its shape is checked.
  EXPECT_FALSE(words.empty());
  EXPECT_NE(words.back(), '.');
}

}  // namespace
}  // namespace platform
