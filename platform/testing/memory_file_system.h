// A file system held in memory, for tests and fuzz targets that need many
// file operations without touching a disk. Install it with ScopedFileSystem:
//
//   MemoryFileSystem memory;
//   memory.AddFile("c:\\init\\hw_inf.ini", "[SERIAL]\r\n");
//   ScopedFileSystem scope(memory);
//
// It behaves as the host layer promises, the way Windows does:
// - Path texts split at "\" and "/"; repeated separators, "." and ".."
//   (never above the root) are resolved as text. Every text starts at one
//   root: a leading separator, a drive ("c:" counts as a folder "C:") or
//   neither. A text holding a NUL names nothing.
// - Names match without regard to ASCII case and keep the spelling they were
//   created with; two names that differ only in case cannot coexist.
// - ListFolder gives NTFS order.
// - Every change of a file's bytes moves its modification time, and a
//   replacement (WriteFileAtomic) gives it a new inode, so its identity
//   changes on every write; a copy over an existing file writes in place.
// - Read-only files refuse CopyFile over them, WriteFileAtomic and the
//   write modes of OpenExclusive; a read-only folder takes no new entries.
// - Error codes are POSIX errno values, or the host layer's own kError*
//   values where it has one (a copy onto its source). There are no links and
//   no special files.
// - FileKey is the text resolved as above and upper-cased; HoldFolder holds
//   nothing. No call looks at the host's disk.
// - Calls may come from several threads (copies run on workers): each takes
//   the whole file system for its time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

namespace platform::testing {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Set-up for tests: creates or replaces a file, with every missing folder
  // above it. Returns false when a file stands where a folder must be.
  bool AddFile(const std::string& path, std::string_view data);
  // Creates a folder and every missing folder above it.
  bool AddFolder(const std::string& path);
  // The file's bytes, or nullopt when no file is there.
  std::optional<std::string> Contents(const std::string& path) const;

  std::string FileKey(const std::string& path) override;
  std::unique_ptr<FolderHold> HoldFolder(const std::string& path) override;
  bool ListFolder(const std::string& dir,
                  std::vector<DirEntry>* entries) override;
  bool GetFolderId(const std::string& dir, NodeId* id) override;
  // "/" and the components from the root, spelled as stored.
  bool RealPath(const std::string& path, std::string* real) override;
  std::uint32_t GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path,
                     std::uint32_t attributes) override;
  bool CreateFolder(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to,
                int* error) override;
  bool ReadFile(const std::string& path, std::string* data,
                int* error) override;
  bool WriteFileAtomic(const std::string& path,
                       std::string_view data) override;
  bool CanWrite(const std::string& path) override;
  FileIdentity Identify(const std::string& path) override;
  std::FILE* OpenExclusive(const std::string& path, OpenMode mode,
                           int* error) override;
  // Backup and undo are tested on the disk: nodes are never removed or
  // moved here, so these are refused.
  bool RenameFolder(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;

  struct FileData;  // one file's bytes and identity; shared with open streams

 private:
  struct Node;

  // The node `path` names, or nullptr; *error tells why (ENOENT, ENOTDIR).
  Node* Find(const std::string& path, int* error = nullptr) const;
  // The folder that holds `path` and the name in it; nullptr with *error set
  // when that folder is missing, or `path` names the root or nothing.
  Node* Parent(const std::string& path, std::string* name, int* error) const;
  // A parent that takes a new entry `name` (exists, is a folder, is not
  // read-only); nullptr with *error set otherwise.
  Node* WritableParent(const std::string& path, std::string* name,
                       int* error) const;
  Node* NewFile(Node* parent, const std::string& name);
  std::unique_ptr<Node> NewFolder(const std::string& name);
  std::int64_t Tick() { return ++clock_ns_; }
  std::uint64_t NextInode() { return ++last_inode_; }

  mutable std::recursive_mutex mutex_;
  std::unique_ptr<Node> root_;
  mutable std::unordered_map<std::string, Node*> found_;  // path text -> node
  // Path text -> the folder that holds it and its name there, once found.
  struct Placed {
    Node* folder;
    std::string name;
  };
  mutable std::unordered_map<std::string, Placed> parents_;
  std::int64_t clock_ns_ = 0;
  std::uint64_t last_inode_ = 0;
};

}  // namespace platform::testing
