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
// - Errors have a cause and no system code. There are no links and no
//   special files.
// - FileKey is the text resolved as above and upper-cased; HoldFolder holds
//   nothing. No call looks at the host's disk.
// - Calls may come from several threads (copies run on workers): each takes
//   the whole file system for its time.
//
// Not the preview's OverlayFileSystem over an empty disk: that defers names,
// RealPath and error causes to its base and writes streams to host files
// only at CloseExclusive, so it would break the promises above (read-only
// folders, a copy in place, a stream seen at fflush and kept on a replaced
// file), and it ran the profile fuzz target about 30% slower. Splitting and
// keying names and NTFS order are shared with it (path_text.h, path_key.h).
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
  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override;
  Error GetFolderId(const std::string& dir, NodeId* id) override;
  // "/" and the components from the root, spelled as stored.
  Error RealPath(const std::string& path, std::string* real) override;
  std::uint32_t GetAttributes(const std::string& path) override;
  Error SetAttributes(const std::string& path,
                      std::uint32_t attributes) override;
  Error CreateFolder(const std::string& path) override;
  Error CopyFile(const std::string& from, const std::string& to) override;
  Error ReadFile(const std::string& path, std::string* data) override;
  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override;
  bool CanWrite(const std::string& path) override;
  FileIdentity Identify(const std::string& path) override;
  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override;
  // Backup and undo are tested on the disk: nodes are never removed or
  // moved here, so these are refused (access denied).
  Error RenameFolder(const std::string& from, const std::string& to) override;
  Error RemoveFile(const std::string& path) override;
  Error RemoveFolder(const std::string& path) override;
  Error CopyFolderTime(const std::string& from, const std::string& to) override;

  struct FileData;  // one file's bytes and identity; shared with open streams

 private:
  struct Node;

  using Cause = Error::Cause;
  // The node `path` names, or nullptr; *cause tells why (not found, or
  // path not found where a file stands for a folder).
  Node* Find(const std::string& path, Cause* cause = nullptr) const;
  // The folder that holds `path` and the name in it; nullptr with *cause
  // set when that folder is missing, or `path` names the root or nothing.
  Node* Parent(const std::string& path, std::string* name, Cause* cause) const;
  // A parent that takes a new entry `name` (exists, is a folder, is not
  // read-only); nullptr with *cause set otherwise.
  Node* WritableParent(const std::string& path, std::string* name,
                       Cause* cause) const;
  // Ok when WriteFileAtomic on `path` may write (see CanWrite).
  Error MayWrite(const std::string& path) const;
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
