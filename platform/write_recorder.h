// Records which files below one folder a run writes, and how each looked
// before: the change report and the run's summary are made from it. Sits
// over the host's file system in a real run and over the overlay in a
// preview. Safe to call from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace platform {

// A file as it was at one moment.
struct FileState {
  bool recorded = false;  // false: no such moment was seen
  bool existed = false;
  std::uint64_t size = 0;
  bool kept = false;         // `bytes` holds the whole file
  std::uint64_t digest = 0;  // of the bytes (FNV-1a), when not kept
  std::string bytes;
};

struct WrittenFile {
  std::string path;  // path text of the first recorded write
  // Before the first write of any kind (only with every_write).
  FileState before;
  // Before the first whole-file rewrite (WriteFileAtomic), the way the INI
  // engine writes.
  FileState before_rewrite;
};

// Digest and, when `keep`, the bytes of `data`.
FileState StateOf(std::string_view data, bool keep);

class WriteRecorder : public FileSystemWrapper {
 public:
  // Watches files below `folder` (a path text; empty: none). With `every_write` each
  // file's state before its first write of any kind is kept (copies too:
  // that costs a read of every file a copy replaces); the state before a
  // file's first rewrite is always kept. Bytes are kept for files named
  // *.ini, a digest for the others.
  WriteRecorder(FileSystem& target, const std::string& folder,
                bool every_write);

  Error CopyFile(const std::string& from, const std::string& to) override;
  Error ClearReadOnlyAndCopy(const std::string& from,
                             const std::string& to) override;
  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override;
  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override;

  // Files written so far, by PathKey of their host path.
  std::map<std::string, WrittenFile> Written() const;
  // The same, handed over without a copy of the bytes kept: the recorder
  // starts afresh.
  std::map<std::string, WrittenFile> TakeWritten();

 private:
  void Note(const std::string& path, bool rewrite);
  FileState Capture(const std::string& path);

  const std::string folder_key_;
  const bool every_write_;
  mutable std::mutex mutex_;
  std::map<std::string, WrittenFile> written_;
};

}  // namespace platform
