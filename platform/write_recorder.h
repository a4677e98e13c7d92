// Records which files below one folder a run writes, and how each looked
// before: the change report and the run's summary are made from it. Sits
// over the host's file system in a real run and over the overlay in a
// preview. Safe to call from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace platform {

class KeptBytesFile;

// A file as it was at one moment.
struct FileState {
  bool recorded = false;  // false: no such moment was seen
  bool existed = false;
  std::uint64_t size = 0;
  bool kept = false;         // the whole file is kept: see Kept
  std::uint64_t digest = 0;  // of the bytes (FNV-1a), when not kept
  // False for a file that a copy replaced with one of another size: it was
  // not read, and it differs from what the copy made of it.
  bool digest_known = true;
  std::string bytes;         // the kept bytes, unless they are on disk
  // Where the kept bytes lie when a large run put them on disk.
  std::shared_ptr<KeptBytesFile> on_disk;
  std::uint64_t on_disk_at = 0;

  // The kept bytes, wherever they are (read into `scratch` from disk);
  // nullopt when they cannot be read back.
  std::optional<std::string_view> Kept(std::string* scratch) const;
};

// Kept bytes of a large run, in a temporary file rather than memory: a run
// over thousands of INI files would otherwise hold all of them until its
// report is written. Safe to call from several threads.
class KeptBytesFile {
 public:
  ~KeptBytesFile();
  // Null when no temporary file can be made.
  static std::shared_ptr<KeptBytesFile> Open();
  // Where `data` now lies; nullopt when it could not be written.
  std::optional<std::uint64_t> Append(std::string_view data);
  bool Read(std::uint64_t at, std::uint64_t size, std::string* out);

 private:
  explicit KeptBytesFile(std::FILE* stream) : stream_(stream) {}
  std::mutex mutex_;
  std::FILE* stream_;
  std::uint64_t end_ = 0;
};

struct WrittenFile {
  std::string path;  // path text of the first recorded write
  std::string host;  // the host path it named then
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
  // Past `kept_in_memory` bytes, kept bytes go to a temporary file.
  WriteRecorder(FileSystem& target, const std::string& folder,
                bool every_write, std::uint64_t kept_in_memory = 8 << 20);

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
  // `from`: the file a copy is about to put at `path`, if any.
  void Note(const std::string& path, bool rewrite,
            const std::string* from = nullptr);
  FileState Capture(const std::string& path, const std::string* from);
  // Moves the bytes of `state` to disk once the bytes kept in memory pass
  // their bound.
  void KeepOnDiskPastBound(FileState* state);

  const std::string folder_key_;
  const bool every_write_;
  mutable std::mutex mutex_;
  std::map<std::string, WrittenFile> written_;
  const std::uint64_t kept_in_memory_bound_;
  std::uint64_t kept_in_memory_ = 0;
  std::shared_ptr<KeptBytesFile> on_disk_;
  bool on_disk_tried_ = false;
};

}  // namespace platform
