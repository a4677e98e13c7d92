// A file system that changes nothing: every write lands in memory, and
// reads, listings, attributes and exclusive opens see those writes over the
// files of the file system below. A preview runs the whole conversion on it.
//
// Derived from FileSystem, not from FileSystemWrapper, so that a call added
// to the interface must be given an in-memory meaning here before the build
// passes, instead of writing through to the disk unseen. Safe to call from
// several threads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {

class OverlayFileSystem : public FileSystem {
 public:
  // Reads come from `base` where the overlay holds nothing; nothing is ever
  // written to it.
  explicit OverlayFileSystem(FileSystem& base);

  // As the base names files: the overlay finds them by the base's mapping.
  std::string FileKey(const std::string& path) override {
    return base_.FileKey(path);
  }
  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override {
    return base_.HoldFolder(path);
  }
  bool ListFolder(const std::string& dir,
                  std::vector<DirEntry>* entries) override;
  // A folder the overlay made gets an id of its own, on no real volume.
  bool GetFolderId(const std::string& dir, NodeId* id) override;
  // As the base resolves it: parts the overlay made do not exist there and
  // are appended as given, as they would be created.
  bool RealPath(const std::string& path, std::string* real) override;
  std::uint32_t GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, std::uint32_t attributes) override;
  bool CreateFolder(const std::string& path) override;
  // Remembers which file the copy holds instead of reading it: nothing
  // below changes while the overlay is in use.
  bool CopyFile(const std::string& from, const std::string& to,
                int* error) override;
  bool ReadFile(const std::string& path, std::string* data, int* error) override;
  bool WriteFileAtomic(const std::string& path, std::string_view data) override;
  bool CanWrite(const std::string& path) override;
  FileIdentity Identify(const std::string& path) override;
  // An in-memory stream; what is written reaches the overlay when it is
  // closed, and until then a second exclusive open of the file fails.
  std::FILE* OpenExclusive(const std::string& path, OpenMode mode,
                           int* error) override;
  // Folder renames and removals belong to backup and undo, which a preview
  // never does: refused, changing nothing.
  bool RenameFolder(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;

 private:
  struct Node {
    bool is_folder = false;
    std::string host;  // host path as first named: its spelling is listed
    // The file's bytes; when null, the file `source` of the base holds them.
    std::shared_ptr<const std::string> data;
    std::string source;
    bool read_only = false;
    std::int64_t mtime_ns = 0;
    std::uint64_t version = 0;  // new with every change
  };
  enum class Kind { kNone, kFile, kFolder };
  // What the overlay and the base together hold at `host`.
  struct Entry {
    Kind kind = Kind::kNone;
    bool read_only = false;
    const Node* node = nullptr;  // null: only the base has it
  };

  Entry LookUp(const std::string& key, const std::string& host);
  bool FolderExists(const std::string& host);
  // Whether a new file or folder may be put at `host` (parent folder there
  // and, when it lies in the base, taking new entries).
  bool MayCreateAt(const std::string& host, const std::string& path_text);
  Node& Put(const std::string& key, const std::string& host);
  bool LoadLocked(const Entry& entry, const std::string& host,
                  std::string* data, int* error);
  // Takes what a closed stream of the file at `host` left.
  void Commit(const std::string& key, const std::string& host,
              std::string bytes, bool written);

  FileSystem& base_;
  std::mutex mutex_;
  std::map<std::string, Node> nodes_;                 // by key (see Key())
  std::map<std::string, std::set<std::string>> children_;  // folder key -> keys
  std::set<std::string> held_;                        // keys opened exclusively
  std::uint64_t versions_ = 0;
};

}  // namespace platform
