// Texts of a failed file open, as the framework's file error words them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/error.h"

// Cause numbers of the framework's file exception, which name the texts a
// failed open reports.
namespace file_cause {
inline constexpr int kNone = 0;
inline constexpr int kGeneric = 1;
inline constexpr int kFileNotFound = 2;
inline constexpr int kBadPath = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidFile = 6;
inline constexpr int kRemoveCurrentDir = 7;
inline constexpr int kDirectoryFull = 8;
inline constexpr int kBadSeek = 9;
inline constexpr int kHardIo = 10;
inline constexpr int kSharingViolation = 11;
inline constexpr int kLockViolation = 12;
inline constexpr int kDiskFull = 13;
inline constexpr int kEndOfFile = 14;
}  // namespace file_cause

// The cause number (file_cause::k*) the framework gives a failed open with
// `error`.
int FileErrorCause(const platform::Error& error);

// Bytes of the buffer the text is fetched into, terminator included; a
// longer text is cut to fit.
inline constexpr std::size_t kFileErrorTextSize = 4096;

// The text for file-error cause `cause` (0 none ... 14 endOfFile) naming
// `path`, "eine unbenannte Datei" when `path` is empty. An unknown cause
// gets the generic text.
std::string FileErrorText(int cause, const std::string& path);
