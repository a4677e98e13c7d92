// Remembers what work done ahead of its turn read through the file system,
// so that it can be told later whether the files still read the same: the
// work's results then stand as if it had run at that later moment.
//
// Only calls of threads inside a ReadRecorder::Recording are recorded; other
// threads pass straight through. A recorded thread may only read: a call
// that would change something is refused (as a failure, changing nothing)
// and spoils the record, as does a call the recorder cannot check again.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

namespace platform {

class ReadRecorder final : public FileSystemWrapper {
 public:
  explicit ReadRecorder(FileSystem& target) : FileSystemWrapper(target) {}

  // Records the calls this thread makes through `recorder` while it lives.
  class Recording {
   public:
    explicit Recording(ReadRecorder& recorder);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

   private:
    ReadRecorder* previous_;
  };

  // True when nothing spoiled the record and every recorded call, made
  // again now on the file system below, answers as it did. Call it when no
  // thread records any more.
  bool StillReadsAlike();

  std::string FileKey(const std::string& path) override;
  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override;
  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override;
  Error GetFolderId(const std::string& dir, NodeId* id) override;
  Error RealPath(const std::string& path, std::string* real) override;
  std::uint32_t GetAttributes(const std::string& path) override;
  Error SetAttributes(const std::string& path,
                      std::uint32_t attributes) override;
  Error CreateFolder(const std::string& path) override;
  Error CopyFile(const std::string& from, const std::string& to) override;
  // Forwarded whole, so that the copies of other threads take the host's
  // own way.
  Error ClearReadOnlyAndCopy(const std::string& from,
                             const std::string& to) override;
  Error ReadFile(const std::string& path, std::string* data) override;
  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override;
  bool CanWrite(const std::string& path) override;
  FileIdentity Identify(const std::string& path) override;
  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override;
  Error RenameFolder(const std::string& from, const std::string& to) override;
  Error RemoveFile(const std::string& path) override;
  Error RemoveFolder(const std::string& path) override;
  Error CopyFolderTime(const std::string& from, const std::string& to) override;

 private:
  enum class Call { kFileKey, kReadFile, kCanWrite, kIdentify, kAttributes };
  // One recorded call and what it answered, in a form cheap to compare.
  struct Answer {
    Call call;
    std::string path;
    std::string text;          // FileKey
    std::uint64_t number = 0;  // a flag, the attributes, or a size
    std::uint64_t digest = 0;  // of the bytes read
    FileIdentity identity;     // Identify
    bool operator==(const Answer&) const = default;
  };

  bool Recorded() const;
  void Note(Answer answer);
  // Spoils the record for a call of a recorded thread that it cannot vouch
  // for; returns access denied, which refuses the call where it changes
  // something.
  Error Spoil(const std::string& path);
  // What a read answered: size and digest, or the failure.
  static void TakeRead(const Error& error, const std::string& bytes,
                       Answer* answer);
  Answer Ask(Call call, const std::string& path);

  std::mutex mutex_;
  // By call and path: the engine asks the same few questions thousands of
  // times, and each is asked again only once.
  std::unordered_map<std::string, Answer> answers_;
  bool spoiled_ = false;
};

}  // namespace platform
