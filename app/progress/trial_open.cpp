/*
 * Each FILE* is wrapped in HeldFile, whose deleter hands it back through CloseExclusive, so every
 * early return closes what was opened so far. CanOpenFiles reports a failure through the process
 * reporter, while CanOpenForReading ignores the error value and judges only the handle.
 */
#include "app/progress/trial_open.h"

#include <cstdio>
#include <memory>

#include "app/progress/file_errors.h"
#include "app/progress/reporter.h"
#include "platform/file_system.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const {
    platform::Fs().CloseExclusive(file);
  }
};
using HeldFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` without sharing; on failure reports the file-error text.
HeldFile OpenOrReport(const std::string& path, platform::OpenMode mode) {
  std::FILE* opened = nullptr;
  platform::Error error = platform::Fs().OpenExclusive(path, mode, &opened);
  // The handle is wrapped before the error is checked, so any handle OpenExclusive set is closed
  // whatever the error.
  HeldFile file(opened);
  if (!error.ok()) {
    GetReporter()->Report(FileErrorText(FileErrorCause(error), path));
  }
  return file;
}

}  // namespace

bool CanOpenFiles(const std::string& old_progress,
                  const std::string& new_progress,
                  const std::string& list_file) {
  // All three are held together and closed on return.
  HeldFile old_file = OpenOrReport(old_progress, platform::OpenMode::kRead);
  if (!old_file) return false;
  HeldFile new_file =
      OpenOrReport(new_progress, platform::OpenMode::kReadWrite);
  // Returning here destroys old_file, so the old progress file is released before the caller goes
  // on.
  if (!new_file) return false;
  HeldFile list = OpenOrReport(list_file, platform::OpenMode::kRead);
  return list != nullptr;
}

bool CanOpenForReading(const std::string& path) {
  std::FILE* opened = nullptr;
  platform::Fs().OpenExclusive(path, platform::OpenMode::kRead, &opened);
  HeldFile file(opened);
  return file != nullptr;
}
