// A lock file: one holder at a time, held by the system for the holder's
// process, so that a holder killed or cut off by a power loss leaves no
// lock behind. The holder writes a short text into the file that the next
// one, held off or taking over, reads, and removes the file when it is
// done: a file found at the next start was left by a holder that never
// got that far.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

class LockFile {
 public:
  virtual ~LockFile() = default;
  // Replaces the file's text and waits until it is on the disk.
  virtual Error Write(std::string_view text) = 0;
  // Removes the file, still holding it, so that no one takes a lock on a
  // file about to go; the lock ends with this object.
  virtual Error Remove() = 0;
};

enum class LockWait { kNo, kUntilFree };

// Opens or creates the file at path text `path` and takes its lock, without
// waiting unless `wait` says so. On success *lock holds it until destroyed
// (closing the file) and *text is what the file held before ("" for a new
// file). When another holder, in this process or another, has it and
// `wait` is kNo: Error::kSharingViolation and *text is what the holder
// wrote; with kUntilFree the call returns once the holder has let go.
// Never follows a link at `path`. A lock taken on a file its holder removed
// meanwhile is let go and the file opened afresh.
Error TakeLockFile(const std::string& path, std::unique_ptr<LockFile>* lock,
                   std::string* text, LockWait wait = LockWait::kNo);

// What a lock file records of the process that holds it.
long CurrentProcessId();
std::string HostName();

}  // namespace platform
