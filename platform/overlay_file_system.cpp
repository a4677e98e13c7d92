/*
 * Layers files and folders held in memory over a base file system. Reads fall through to the base
 * unless the overlay holds a node for the path, and every change is recorded as a node without
 * touching the base. Nodes are keyed by PathKey of the host path and indexed under their parent's
 * key in children_, so listings can merge the base's names with the overlay's. Find answers probes
 * from nodes_ first and asks the base, with the mutex released, only for what it lacks, caching
 * per folder whether the base takes new entries. Exclusive opens hand out temporary-file streams,
 * and CloseExclusive commits what was written back into a node.
 */
#include "platform/overlay_file_system.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/path_key.h"
#include "platform/path_map.h"
#include "platform/path_text.h"
#include "platform/temp_stream.h"

namespace platform {
namespace {

// Set above every inode a host gives, so an overlay file never looks like
// the base file it replaces.
constexpr std::uint64_t kOverlayInode = std::uint64_t{1} << 62;

using internal::IsSeparator;
using internal::LastName;
using internal::NormalisedPath;
using internal::ParentPath;

std::string Key(const std::string& host) { return PathKey(host); }

bool EndsInSeparator(const std::string& text) {
  return !text.empty() && IsSeparator(text.back());
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

OverlayFileSystem::OverlayFileSystem(FileSystem& base) : base_(base) {}

// Works out the host path and its key once per probe; `creates_new` marks an operation that may
// add an entry, which makes Find check the parent folder too.
OverlayFileSystem::Probe::Probe(const std::string& path_text, bool creates_new)
    : text(path_text),
      host(HostPath(path_text)),
      key(Key(host)),
      creates(creates_new) {}

// Works in two passes under the lock, with base queries between them. The first pass decides which
// probes need the base; the second reads nodes_ again, because another thread may have added a
// node while the lock was released.
void OverlayFileSystem::Find(std::unique_lock<std::mutex>& lock,
                             std::initializer_list<Probe*> probes) {
  bool ask = false;
  for (Probe* p : probes) {
    p->ask_base = nodes_.count(p->key) == 0;
    std::string parent_key = Key(ParentPath(p->host));
    // The parent is asked about only for a creating probe when the overlay holds neither the path
    // nor its parent and no answer for the parent is cached.
    p->ask_parent = p->ask_base && p->creates &&
                    nodes_.count(parent_key) == 0 &&
                    base_folder_takes_new_.count(parent_key) == 0;
    ask = ask || p->ask_base || p->ask_parent;
  }
  if (ask) {
    // Base calls may touch the disk, so they run without the mutex; the probes belong to the
    // caller, so writing into them needs no lock.
    lock.unlock();
    for (Probe* p : probes) {
      if (p->ask_base) p->base_attributes = base_.GetAttributes(p->host);
      if (p->ask_parent) {
        std::uint32_t parent = base_.GetAttributes(ParentPath(p->host));
        // The base's own test for a new file there (its folder must take
        // new entries, as on the disk).
        p->parent_takes_new = parent != kInvalidAttributes &&
                              (parent & kAttrDirectory) != 0 &&
                              base_.CanWrite(p->text);
      }
    }
    lock.lock();
  }
  for (Probe* p : probes) {
    Entry& entry = p->entry;
    // Starts from kNone, which stays when neither the overlay nor the base has the path.
    entry = Entry();
    auto it = nodes_.find(p->key);
    if (it != nodes_.end()) {
      // Held by the overlay (perhaps made by another thread meanwhile).
      entry.node = &it->second;
      entry.kind = it->second.is_folder ? Kind::kFolder : Kind::kFile;
      entry.read_only = it->second.read_only;
      continue;
    }
    if (p->base_attributes != kInvalidAttributes) {
      entry.kind = (p->base_attributes & kAttrDirectory) ? Kind::kFolder
                                                         : Kind::kFile;
      entry.read_only = (p->base_attributes & kAttrReadOnly) != 0;
    }
    if (!p->creates) continue;
    std::string parent_key = Key(ParentPath(p->host));
    auto parent = nodes_.find(parent_key);
    if (parent != nodes_.end()) {
      // A parent the overlay holds takes new entries exactly when it is an overlay folder.
      p->may_create = parent->second.is_folder;
      continue;
    }
    auto known = base_folder_takes_new_.find(parent_key);
    if (known != base_folder_takes_new_.end()) {
      p->may_create = known->second;
      continue;
    }
    p->may_create = p->parent_takes_new;
    // The base's answer speaks for the folder alone only when no file of
    // the base was there to refuse it.
    if (p->parent_takes_new || p->base_attributes == kInvalidAttributes) {
      base_folder_takes_new_[parent_key] = p->parent_takes_new;
    }
  }
}

// Returns the node for `key`, creating it when absent with the normalised host path and
// registering it under its parent's key in children_. Every call stamps a fresh version, which
// Identify folds into the inode so that a changed node looks like another file.
OverlayFileSystem::Node& OverlayFileSystem::Put(const std::string& key,
                                                const std::string& host) {
  auto [it, added] = nodes_.try_emplace(key);
  if (added) {
    it->second.host = NormalisedPath(host);
    children_[Key(ParentPath(host))].insert(key);
  }
  it->second.version = ++versions_;
  return it->second;
}

// For a base folder, lists the base's entries, then appends overlay children whose names are not
// already there under NtfsFolderOrder, and sorts the whole list.
Error OverlayFileSystem::ListFolder(const std::string& dir,
                                    std::vector<DirEntry>* entries) {
  entries->clear();
  Probe folder(dir, false);
  std::unique_lock lock(mutex_);
  Find(lock, {&folder});
  if (folder.entry.kind == Kind::kNone) return Error(Error::kNotFound, dir);
  if (folder.entry.kind != Kind::kFolder) {
    return Error(Error::kPathNotFound, dir);
  }
  // A folder the overlay made has nothing below it in the base.
  if (folder.entry.node == nullptr) {
    lock.unlock();
    // The base call runs unlocked; a child added meanwhile is still picked up, since children_ is
    // read only after the lock is taken again.
    if (Error error = base_.ListFolder(dir, entries); !error.ok()) return error;
    lock.lock();
  }
  auto children = children_.find(folder.key);
  if (children == children_.end()) return Error();
  std::set<std::string, NtfsFolderOrder> listed;
  for (const DirEntry& e : *entries) listed.insert(e.name);
  for (const std::string& child : children->second) {
    const Node& node = nodes_.at(child);
    std::string name = LastName(node.host);
    if (listed.insert(name).second) {
      entries->push_back({name, node.is_folder});
    }
  }
  std::sort(entries->begin(), entries->end(), NtfsOrder());
  return Error();
}

// An overlay folder gets kOverlayInode as its volume and a hash of its key as its index, and an
// overlay file is refused as kPathNotFound; any other path goes to the base.
Error OverlayFileSystem::GetFolderId(const std::string& dir, NodeId* id) {
  std::string host = HostPath(dir);
  std::string key = Key(host);
  {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(key);
    if (it != nodes_.end()) {
      if (!it->second.is_folder) return Error(Error::kPathNotFound, dir);
      id->volume = kOverlayInode;
      id->index = std::hash<std::string>()(key);
      return Error();
    }
  }
  return base_.GetFolderId(dir, id);
}

Error OverlayFileSystem::RealPath(const std::string& path, std::string* real) {
  return base_.RealPath(path, real);
}

// Folders report only kAttrDirectory and files only read-only or normal, so no other base
// attribute is passed through.
std::uint32_t OverlayFileSystem::GetAttributes(const std::string& path) {
  Probe probe(path, false);
  std::unique_lock lock(mutex_);
  Find(lock, {&probe});
  switch (probe.entry.kind) {
    case Kind::kNone:
      return kInvalidAttributes;
    case Kind::kFolder:
      return kAttrDirectory;
    case Kind::kFile:
      break;
  }
  return probe.entry.read_only ? kAttrReadOnly : kAttrNormal;
}

Error OverlayFileSystem::SetAttributes(const std::string& path,
                                       std::uint32_t attributes) {
  if (attributes == kInvalidAttributes) return Error(Error::kOther, path);
  bool read_only = (attributes & kAttrReadOnly) != 0;
  Probe probe(path, false);
  std::unique_lock lock(mutex_);
  Find(lock, {&probe});
  const Entry& entry = probe.entry;
  if (entry.kind == Kind::kNone) return Error(Error::kNotFound, path);
  // Folders keep no attributes in the overlay, and an unchanged read-only bit needs no node.
  if (entry.kind == Kind::kFolder || entry.read_only == read_only) {
    return Error();
  }
  bool from_base = entry.node == nullptr;
  Node& node = Put(probe.key, probe.host);
  // A base file with other attributes: the overlay takes it over, its
  // bytes still read from the base.
  if (from_base) node.source = probe.host;
  node.read_only = read_only;
  return Error();
}

// Reports why a new entry was not made: access denied when the parent is a folder that refused it,
// not found when the parent is missing or is a file.
Error OverlayFileSystem::NoNewEntry(std::unique_lock<std::mutex>& lock,
                                   const Probe& probe) {
  Probe parent(ParentPath(probe.host), false);
  Find(lock, {&parent});
  return Error(parent.entry.kind == Kind::kFolder ? Error::kAccessDenied
                                                  : Error::kNotFound,
               probe.text);
}

Error OverlayFileSystem::CreateFolder(const std::string& path) {
  Probe probe(path, true);
  std::unique_lock lock(mutex_);
  Find(lock, {&probe});
  if (probe.entry.kind != Kind::kNone) {
    return Error(Error::kAlreadyExists, path);
  }
  if (!probe.may_create) return NoNewEntry(lock, probe);
  Node& node = Put(probe.key, probe.host);
  node.is_folder = true;
  node.mtime_ns = NowNs();
  return Error();
}

Error OverlayFileSystem::CopyFile(const std::string& from,
                                  const std::string& to) {
  return Copy(from, to, false);
}

Error OverlayFileSystem::ClearReadOnlyAndCopy(const std::string& from,
                                              const std::string& to) {
  return Copy(from, to, true);
}

// Copies by sharing: the target node takes the source node's data pointer or, for bytes still in
// the base, the base path to read them from, so no bytes are duplicated.
Error OverlayFileSystem::Copy(const std::string& from, const std::string& to,
                              bool clear_read_only) {
  Probe source(from, false);
  Probe target(to, true);
  std::unique_lock lock(mutex_);
  Find(lock, {&source, &target});
  // As the default: the bits are cleared first, whatever the copy does.
  if (clear_read_only) {
    for (Probe* p : {&source, &target}) {
      if (p->entry.kind != Kind::kFile || !p->entry.read_only) continue;
      bool from_base = p->entry.node == nullptr;
      Node& node = Put(p->key, p->host);
      if (from_base) node.source = p->host;
      node.read_only = false;
      // Updates the probe so that the checks below see the cleared bit.
      p->entry.node = &node;
      p->entry.read_only = false;
    }
  }
  // A target ending in a separator is refused before any other check.
  if (EndsInSeparator(to)) return Error(Error::kAccessDenied, to);
  // Equal keys name one file, however differently the two paths are spelled.
  if (source.key == target.key) return Error(Error::kSameFile, to);
  if (source.entry.kind == Kind::kNone) return Error(Error::kNotFound, from);
  if (source.entry.kind != Kind::kFile) {
    return Error(Error::kAccessDenied, from);
  }
  if (target.entry.kind == Kind::kFolder || target.entry.read_only) {
    return Error(Error::kAccessDenied, to);
  }
  // A target the overlay already holds may be replaced whatever its parent says.
  if (target.entry.node == nullptr && !target.may_create) {
    return NoNewEntry(lock, target);
  }
  std::shared_ptr<const std::string> data;
  std::string origin = source.host;
  std::int64_t mtime = 0;
  bool read_only = source.entry.read_only;
  if (const Node* node = source.entry.node) {
    data = node->data;
    origin = node->source;
    mtime = node->mtime_ns;
  }
  Node& node = Put(target.key, target.host);
  node.is_folder = false;
  node.data = std::move(data);
  // Data or a source is set, never both: null data means the bytes are read from `origin` in the
  // base.
  node.source = node.data ? std::string() : origin;
  // Where the copy's bytes are the base's, so are its size and time.
  node.read_only = read_only && !clear_read_only;
  node.mtime_ns = mtime;
  return Error();
}

// Without a node the path itself is read from the base; a node without data, such as one taken
// over by SetAttributes or copied from the base, sends the read to its source path.
Error OverlayFileSystem::ReadFile(const std::string& path, std::string* data) {
  data->clear();
  std::string host = HostPath(path);
  std::shared_ptr<const std::string> bytes;
  std::string source = path;
  {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(Key(host));
    if (it != nodes_.end()) {
      if (it->second.is_folder) return Error(Error::kAccessDenied, path);
      bytes = it->second.data;
      source = it->second.source;
    }
  }
  if (bytes) {
    *data = *bytes;
    return Error();
  }
  // Read outside the lock: the base holds what no one here changes.
  return base_.ReadFile(source, data);
}

Error OverlayFileSystem::WriteFileAtomic(const std::string& path,
                                         std::string_view data) {
  if (EndsInSeparator(path)) return Error(Error::kBadPath, path);
  auto bytes = std::make_shared<const std::string>(data);
  Probe probe(path, true);
  std::unique_lock lock(mutex_);
  Find(lock, {&probe});
  const Entry& entry = probe.entry;
  if (entry.kind == Kind::kFolder || entry.read_only) {
    return Error(Error::kAccessDenied, path);
  }
  if (entry.node == nullptr && !probe.may_create) {
    return NoNewEntry(lock, probe);
  }
  // New data discards any base source, so later reads and Identify use these bytes.
  Node& node = Put(probe.key, probe.host);
  node.data = std::move(bytes);
  node.source.clear();
  node.mtime_ns = NowNs();
  return Error();
}

// For a path the overlay lacks, the answer is may_create, which rests on the base's own CanWrite;
// a held node only needs its parent to be a folder.
bool OverlayFileSystem::CanWrite(const std::string& path) {
  if (EndsInSeparator(path)) return false;
  Probe probe(path, true);
  std::unique_lock lock(mutex_);
  Find(lock, {&probe});
  const Entry& entry = probe.entry;
  if (entry.kind == Kind::kFolder || entry.read_only) return false;
  if (entry.node == nullptr) return probe.may_create;
  Probe parent(ParentPath(probe.host), false);
  Find(lock, {&parent});
  return parent.entry.kind == Kind::kFolder;
}

// A node's inode is kOverlayInode ORed with its version, so each change gives a new identity. A
// node backed by base bytes takes its size and time from its base source, read outside the lock.
FileIdentity OverlayFileSystem::Identify(const std::string& path) {
  std::string host = HostPath(path);
  std::string source;
  FileIdentity id;
  {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(Key(host));
    if (it == nodes_.end()) return base_.Identify(path);
    const Node& node = it->second;
    id.exists = true;
    id.inode = kOverlayInode | node.version;
    id.mtime_ns = node.mtime_ns;
    if (node.data) id.size = node.data->size();
    source = node.is_folder || node.data ? std::string() : node.source;
  }
  if (!source.empty()) {
    FileIdentity base = base_.Identify(source);
    id.size = base.size;
    id.mtime_ns = base.mtime_ns;
  }
  return id;
}

// Opens a temporary-file stream filled with the file's bytes (empty for kCreateOrEmpty) and
// records the key in held_. Any further open of the same key then fails with kSharingViolation
// until CloseExclusive.
Error OverlayFileSystem::OpenExclusive(const std::string& path,
                                       OpenMode mode, std::FILE** opened) {
  *opened = nullptr;
  Probe probe(path, true);
  std::unique_lock lock(mutex_);
  Find(lock, {&probe});
  const Entry& entry = probe.entry;
  const std::string& key = probe.key;
  const std::string& host = probe.host;
  if (entry.kind == Kind::kFolder) return Error(Error::kAccessDenied, path);
  if (held_.count(key) != 0) return Error(Error::kSharingViolation, path);
  std::string bytes;
  if (entry.kind == Kind::kNone) {
    if (mode != OpenMode::kCreateOrEmpty || EndsInSeparator(path) ||
        !probe.may_create) {
      return Error(Error::kNotFound, path);
    }
  } else if (mode != OpenMode::kRead && entry.read_only) {
    return Error(Error::kAccessDenied, path);
  } else if (mode != OpenMode::kCreateOrEmpty) {
    // The stream starts with the file's bytes.
    if (entry.node != nullptr && entry.node->data) {
      bytes = *entry.node->data;
    } else if (Error error = base_.ReadFile(
                   entry.node != nullptr ? entry.node->source : host, &bytes);
               !error.ok()) {
      return error;
    }
  }
  bool writable = mode != OpenMode::kRead;
  std::FILE* stream = OpenTemporaryFileStream(bytes);
  if (stream == nullptr) return Error(Error::kAccessDenied, path);
  // The node is emptied at the open, so ReadFile during the hold already sees no bytes.
  if (mode == OpenMode::kCreateOrEmpty) {
    // Created or emptied at the open, as on the disk.
    Node& node = Put(key, host);
    node.data = std::make_shared<const std::string>();
    node.source.clear();
    node.mtime_ns = NowNs();
  }
  held_.insert(key);
  // Only a writable stream keeps its starting bytes, which CloseExclusive compares against to tell
  // whether anything changed.
  streams_[stream] = {key, host, writable, writable ? std::move(bytes) : ""};
  *opened = stream;
  return Error();
}

// Streams missing from streams_ go to the base class. For the overlay's own, the temporary file is
// read back before fclose, Commit always releases the hold, and the node changes only when bytes
// were read back and differ from the starting bytes.
Error OverlayFileSystem::CloseExclusive(std::FILE* stream) {
  OpenStream open;
  {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) {
      return FileSystem::CloseExclusive(stream);  // not one of ours
    }
    open = std::move(it->second);
    streams_.erase(it);
  }
  std::string bytes;
  // A read-only stream is never read back, so it never changes a node.
  bool read = open.writable && ReadTemporaryFile(stream, &bytes);
  Error result =
      std::fclose(stream) == 0 ? Error() : StreamError(open.host);
  // What was written is lost.
  if (open.writable && !read) result = Error(Error::kHardIo, open.host);
  bool written = read && bytes != open.bytes;
  Commit(open.key, open.host, std::move(bytes), written);
  return result;
}

// The hold is released before the written check, so an unchanged or read-only close still frees
// the key.
void OverlayFileSystem::Commit(const std::string& key, const std::string& host,
                               std::string bytes, bool written) {
  std::lock_guard lock(mutex_);
  held_.erase(key);
  if (!written) return;
  Node& node = Put(key, host);
  node.data = std::make_shared<const std::string>(std::move(bytes));
  node.source.clear();
  node.mtime_ns = NowNs();
}

// Renaming or removing entries and copying folder times are all refused in the overlay.
Error OverlayFileSystem::RenameFolder(const std::string& from,
                                      const std::string&) {
  return Error(Error::kAccessDenied, from);
}
Error OverlayFileSystem::RemoveFile(const std::string& path) {
  return Error(Error::kAccessDenied, path);
}
Error OverlayFileSystem::RemoveFolder(const std::string& path) {
  return Error(Error::kAccessDenied, path);
}
Error OverlayFileSystem::CopyFolderTime(const std::string&,
                                        const std::string& to) {
  return Error(Error::kAccessDenied, to);
}

}  // namespace platform
