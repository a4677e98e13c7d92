/*
 * Checks the POSIX mapping: each listed errno against the number its file_cause constant holds,
 * errors without a case (EBUSY, EEXIST) falling to 1, and which errors count as not found.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file_system.h"

namespace platform {
namespace {

TEST(FileErrorsTest, CauseOfEachSystemError) {
  struct Case {
    int error;
    int cause;
  } cases[] = {
      {0, 0},          {ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3},
      {EINVAL, 3},     {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
      {EPERM, 5},      {EROFS, 5},   {EISDIR, 5},   {EIO, 10},
      {EWOULDBLOCK, 11}, {ENOSPC, 13}, {EDQUOT, 13}, {EBUSY, 1},
      {EEXIST, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileErrorCause(c.error), c.cause) << "errno " << c.error;
  }
}

TEST(FileErrorsTest, NotFound) {
  EXPECT_TRUE(IsNotFoundError(ENOENT));
  EXPECT_TRUE(IsNotFoundError(ENOTDIR));
  EXPECT_FALSE(IsNotFoundError(EACCES));
  // 0 means no error, so it is not a missing file.
  EXPECT_FALSE(IsNotFoundError(0));
}

}  // namespace
}  // namespace platform
