// A file system for tests that fails chosen calls and passes the rest to the
// host. Install it with ScopedFileSystem:
//
//   FaultFileSystem faults;
//   faults.FailCopyTo("hw_inf.ini");
//   ScopedFileSystem scope(faults);
//
// A call fails when its path text contains one of the fragments given for
// that call, compared without regard to ASCII case (path texts are
// Windows-style, so "\sub\" matches only backslash texts). A failed copy or
// read reports a device failure (Error::kHardIo), a failed open or listing
// access denied, the others their call's plain refusal (Error::kAccessDenied).
// Calls may come from several threads, as copies do; set the faults up
// before.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_system.h"

namespace platform::testing {

class FaultFileSystem : public FileSystemWrapper {
 public:
  FaultFileSystem() : FileSystemWrapper(HostFileSystem()) {}
  explicit FaultFileSystem(FileSystem& target) : FileSystemWrapper(target) {}

  void FailCopyTo(std::string fragment) { copy_to_.push_back(std::move(fragment)); }
  void FailCreateFolder(std::string fragment) {
    create_folder_.push_back(std::move(fragment));
  }
  void FailWrite(std::string fragment) { write_.push_back(std::move(fragment)); }
  void FailRead(std::string fragment) { read_.push_back(std::move(fragment)); }
  void FailOpen(std::string fragment) { open_.push_back(std::move(fragment)); }
  void FailList(std::string fragment) { list_.push_back(std::move(fragment)); }

  // Path texts of the calls that were made to fail, in order. Read it once
  // the calls are over.
  const std::vector<std::string>& failed() const { return failed_; }

  Error CopyFile(const std::string& from, const std::string& to) override {
    if (Hit(copy_to_, to)) return Error(Error::kHardIo, to);
    return target_.CopyFile(from, to);
  }
  Error CreateFolder(const std::string& path) override {
    if (Hit(create_folder_, path)) return Error(Error::kAccessDenied, path);
    return target_.CreateFolder(path);
  }
  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override {
    if (Hit(write_, path)) return Error(Error::kAccessDenied, path);
    return target_.WriteFileAtomic(path, data);
  }
  Error ReadFile(const std::string& path, std::string* data) override {
    if (Hit(read_, path)) {
      data->clear();
      return Error(Error::kHardIo, path);
    }
    return target_.ReadFile(path, data);
  }
  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override {
    if (Hit(list_, dir)) {
      entries->clear();
      return Error(Error::kAccessDenied, dir);
    }
    return target_.ListFolder(dir, entries);
  }
  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override {
    if (Hit(open_, path)) {
      *stream = nullptr;
      return Error(Error::kAccessDenied, path);
    }
    return target_.OpenExclusive(path, mode, stream);
  }

 private:
  bool Hit(const std::vector<std::string>& fragments, const std::string& path) {
    const std::string upper = UpperCased(path);
    for (const std::string& fragment : fragments) {
      if (upper.find(UpperCased(fragment)) != std::string::npos) {
        std::lock_guard lock(mutex_);
        failed_.push_back(path);
        return true;
      }
    }
    return false;
  }

  std::vector<std::string> copy_to_;
  std::vector<std::string> create_folder_;
  std::vector<std::string> write_;
  std::vector<std::string> read_;
  std::vector<std::string> open_;
  std::vector<std::string> list_;
  std::mutex mutex_;
  std::vector<std::string> failed_;
};

}  // namespace platform::testing
