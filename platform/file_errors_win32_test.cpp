/*
 * Checks the Windows mapping with one code for each file_cause value from 0 to 14, two codes
 * without a case that must fall to 1, and the not-found test.
 */
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/win32_api.h"

namespace platform {
namespace {

TEST(FileErrorsWin32Test, CauseOfEachSystemError) {
  struct Case {
    DWORD error;
    int cause;
  } cases[] = {
      {NO_ERROR, 0},
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_INVALID_NAME, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_INVALID_HANDLE, 6},
      {ERROR_CURRENT_DIRECTORY, 7},
      {ERROR_CANNOT_MAKE, 8},
      {ERROR_NEGATIVE_SEEK, 9},
      {ERROR_CRC, 10},
      {ERROR_SHARING_VIOLATION, 11},
      {ERROR_LOCK_VIOLATION, 12},
      {ERROR_DISK_FULL, 13},
      {ERROR_HANDLE_DISK_FULL, 13},
      {ERROR_HANDLE_EOF, 14},
      {ERROR_NOT_ENOUGH_MEMORY, 1},
      {ERROR_ALREADY_EXISTS, 1},
  };
  for (const Case& c : cases) {
    // Passed as int, as callers pass it; FileErrorCause casts it back to DWORD.
    EXPECT_EQ(FileErrorCause(static_cast<int>(c.error)), c.cause)
        << "error " << c.error;
  }
}

TEST(FileErrorsWin32Test, NotFound) {
  EXPECT_TRUE(IsNotFoundError(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(IsNotFoundError(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(IsNotFoundError(ERROR_ACCESS_DENIED));
  // 0 is NO_ERROR, not a missing file.
  EXPECT_FALSE(IsNotFoundError(0));
}

}  // namespace
}  // namespace platform
