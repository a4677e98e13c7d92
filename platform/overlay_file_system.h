// A file system that changes nothing: every write lands in memory, and
// reads, listings, attributes and exclusive opens see those writes over the
// files of the file system below. A preview runs the whole conversion on it.
//
// Derived from FileSystem, not from FileSystemWrapper, so that a call added
// to the interface must be given an in-memory meaning here before the build
// passes, instead of writing through to the disk unseen. Safe to call from
// several threads; the base is asked with no lock held (nothing below
// changes while the overlay is in use), so the copy workers do not queue
// behind one another's system calls.
//
// Tests do not run on this but on testing::MemoryFileSystem, a disk of its
// own. The two stay apart because they promise different things: these
// streams are host temporary files (text mode on Windows, so a preview
// writes the bytes a real run writes) that land at CloseExclusive, while
// the double's write through at once; and names, RealPath, attributes and
// identities here are the base's, with only what the overlay holds on top.
// What they share (splitting and keying names, NTFS order) is in
// path_text.h and path_key.h.
#pragma once

#include <cstdint>
#include <initializer_list>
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
  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override;
  // A folder the overlay made gets an id of its own, on no real volume.
  Error GetFolderId(const std::string& dir, NodeId* id) override;
  // As the base resolves it: parts the overlay made do not exist there and
  // are appended as given, as they would be created.
  Error RealPath(const std::string& path, std::string* real) override;
  std::uint32_t GetAttributes(const std::string& path) override;
  Error SetAttributes(const std::string& path,
                      std::uint32_t attributes) override;
  Error CreateFolder(const std::string& path) override;
  // Remembers which file the copy holds instead of reading it: nothing
  // below changes while the overlay is in use.
  Error CopyFile(const std::string& from, const std::string& to) override;
  // In one step, with the base asked once per path: the copy walk calls it
  // for every file.
  Error ClearReadOnlyAndCopy(const std::string& from,
                             const std::string& to) override;
  Error ReadFile(const std::string& path, std::string* data) override;
  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override;
  bool CanWrite(const std::string& path) override;
  FileIdentity Identify(const std::string& path) override;
  // A stream on a temporary file of the host (never in an installation)
  // that starts with the file's bytes; what is written reaches the overlay
  // at CloseExclusive, and until then a second exclusive open of the file
  // fails.
  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override;
  Error CloseExclusive(std::FILE* stream) override;
  // Folder renames and removals belong to backup and undo, which a preview
  // never does: refused (access denied), changing nothing.
  Error RenameFolder(const std::string& from, const std::string& to) override;
  Error RemoveFile(const std::string& path) override;
  Error RemoveFolder(const std::string& path) override;
  Error CopyFolderTime(const std::string& from, const std::string& to) override;

 private:
  struct Node {
    bool is_folder = false;
    std::string host;  // host path as first named: its spelling is listed
    // The file's bytes; when null, the file `source` of the base holds them,
    // and its size and modification time are that file's.
    std::shared_ptr<const std::string> data;
    std::string source;
    bool read_only = false;
    std::int64_t mtime_ns = 0;  // of a folder or of `data`
    std::uint64_t version = 0;  // new with every change
  };
  enum class Kind { kNone, kFile, kFolder };
  // What the overlay and the base together hold at one path.
  struct Entry {
    Kind kind = Kind::kNone;
    bool read_only = false;
    Node* node = nullptr;  // null: only the base has it
  };
  // One path a call looks up (see Find).
  struct Probe {
    Probe(const std::string& path_text, bool creates);
    std::string text;  // as the caller gave it
    std::string host;
    std::string key;
    bool creates;  // also wants to know whether a new entry may go there
    // Found:
    Entry entry;
    bool may_create = false;  // when the overlay holds nothing at `key`
    // Asked of the base with the lock released:
    bool ask_base = false;
    bool ask_parent = false;
    std::uint32_t base_attributes = kInvalidAttributes;
    bool parent_takes_new = false;
  };

  // Fills in each probe's entry, and for a probe that `creates` and finds
  // nothing in the overlay, whether its folder takes a new entry. Called with
  // `lock` held; releases it while the base is asked and takes it again, so
  // the results are consistent with the overlay as it is on return.
  void Find(std::unique_lock<std::mutex>& lock, std::initializer_list<Probe*> probes);
  Node& Put(const std::string& key, const std::string& host);
  // Why a probe that `creates` may not make a new entry: its folder is
  // missing, or refuses one. Called with `lock` held, as Find.
  Error NoNewEntry(std::unique_lock<std::mutex>& lock, const Probe& probe);
  Error Copy(const std::string& from, const std::string& to,
             bool clear_read_only);
  // Takes what a closed stream of the file at `host` left, and releases it.
  void Commit(const std::string& key, const std::string& host,
              std::string bytes, bool written);

  FileSystem& base_;
  std::mutex mutex_;
  std::map<std::string, Node> nodes_;                 // by key (see Key())
  std::map<std::string, std::set<std::string>> children_;  // folder key -> keys
  std::set<std::string> held_;                        // keys opened exclusively
  struct OpenStream {
    std::string key;
    std::string host;
    bool writable = false;
    std::string bytes;  // what a writable stream started with
  };
  std::map<std::FILE*, OpenStream> streams_;
  // Base folders by key: whether each takes new entries (false: missing,
  // or the disk would refuse them).
  std::map<std::string, bool> base_folder_takes_new_;
  std::uint64_t versions_ = 0;
};

}  // namespace platform
