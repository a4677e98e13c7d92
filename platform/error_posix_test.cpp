/*
 * Checks that PosixError turns each error number into the expected cause while keeping the number
 * and path as given, that IsNotFound covers only the two missing-path causes, and that Reason
 * gives the host's words both for a code and for a cause built without one.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/error.h"

namespace platform {
namespace {

TEST(PosixErrorTest, CauseOfEachSystemError) {
  struct Case {
    int code;
    Error::Cause cause;
  } cases[] = {
      {ENOENT, Error::kNotFound},
      {ENOTDIR, Error::kPathNotFound},
      {ENAMETOOLONG, Error::kBadPath},
      {EINVAL, Error::kBadPath},
      {ELOOP, Error::kBadPath},
      {EMFILE, Error::kTooManyOpenFiles},
      {ENFILE, Error::kTooManyOpenFiles},
      {EACCES, Error::kAccessDenied},
      {EPERM, Error::kAccessDenied},
      {EROFS, Error::kAccessDenied},
      {EISDIR, Error::kAccessDenied},
      {EIO, Error::kHardIo},
      {EWOULDBLOCK, Error::kSharingViolation},
      {EAGAIN, Error::kSharingViolation},
      {ENOSPC, Error::kDiskFull},
      {EDQUOT, Error::kDiskFull},
      {EEXIST, Error::kAlreadyExists},
      {EBUSY, Error::kOther},
      {EFBIG, Error::kOther},
      // A failure that left no code is a failure still.
      {0, Error::kOther},
  };
  for (const Case& c : cases) {
    const Error error = PosixError("/x", c.code);
    EXPECT_FALSE(error.ok()) << "errno " << c.code;
    EXPECT_EQ(error.cause(), c.cause) << "errno " << c.code;
    // The number is kept unchanged, even when it is 0 or maps to kOther.
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.path(), "/x");
  }
}

TEST(PosixErrorTest, NotFound) {
  EXPECT_TRUE(PosixError("", ENOENT).IsNotFound());
  EXPECT_TRUE(PosixError("", ENOTDIR).IsNotFound());
  EXPECT_FALSE(PosixError("", EACCES).IsNotFound());
  // A default Error is success, and success is never a missing file.
  EXPECT_FALSE(Error().IsNotFound());
  EXPECT_TRUE(Error().ok());
}

TEST(PosixErrorTest, ReasonsInTheHostsWords) {
  struct Case {
    Error error;
    const char* reason;
  } cases[] = {
      {PosixError("", ENOSPC), "disk full"},
      {PosixError("", EDQUOT), "disk quota exceeded"},
      {PosixError("", EACCES), "access denied"},
      {PosixError("", EROFS), "read-only file system"},
      {PosixError("", EISDIR), "is a folder"},
      {PosixError("", ENOENT), "not found"},
      {PosixError("", ENOTDIR), "a part of the path is not a folder"},
      {PosixError("", EBUSY), "busy"},
      {PosixError("", EIO), "input/output error"},
      {PosixError("", ENAMETOOLONG), "name too long"},
      {PosixError("", EXDEV), "Invalid cross-device link"},  // the system's
      {Error(Error::kNotRegularFile, ""),
       "special file (FIFO, socket or device)"},
      {Error(Error::kSameFile, ""), "same file"},
      // Without a code, as the code the cause stands for reads.
      {Error(Error::kNotFound, ""), "not found"},
      {Error(Error::kAccessDenied, ""), "access denied"},
      {Error(Error::kSharingViolation, ""), "busy"},
      {Error(Error::kHardIo, ""), "input/output error"},
      {Error(Error::kOther, ""), "unknown error"},
  };
  // Streaming the code names a failing case; EXDEV has no words of the layer's own, so its text is
  // the C library's, and causes built without a code go through CodeOf, kOther reaching "unknown
  // error".
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.Reason(), c.reason) << c.error.code();
  }
}

}  // namespace
}  // namespace platform
