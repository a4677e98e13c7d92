/*
 * Keeps a tree of Node entries under one root folder: each folder maps names to children, and each
 * file points at a shared FileData holding its bytes, inode, time and read-only and held bits.
 * Calls that look at the tree take the recursive mutex. They then resolve their text with Find or
 * Parent, which split it with SplitPath and cache the answer, and read or change the node. One
 * counter serves as the clock and another hands out inodes and folder ids, so each change gets a
 * larger value than the last. OpenExclusive returns fopencookie streams whose cookie shares the
 * FileData, so a later replacement leaves an open stream on the old bytes.
 */
#include "platform/testing/memory_file_system.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/path_text.h"

namespace platform::testing {

// Shared by the node and by every open Stream; WriteFileAtomic swaps the node's pointer instead of
// changing bytes a stream still sees.
struct MemoryFileSystem::FileData {
  std::string bytes;
  std::uint64_t inode = 0;
  std::int64_t mtime_ns = 0;
  bool read_only = false;
  // Set by OpenExclusive and cleared by StreamClose; while set, a second OpenExclusive fails with
  // a sharing violation.
  bool held = false;  // by an exclusive open
};

struct MemoryFileSystem::Node {
  std::string name;  // as created
  bool is_directory = false;
  bool read_only = false;  // folders; a file's bit is in its FileData
  // Taken from the same counter as inodes, so a folder id never repeats an inode or another
  // folder's id.
  std::uint64_t folder_id = 0;  // folders; a file's is its inode
  // Name as created -> entry, found by any spelling, in NTFS order.
  std::map<std::string, std::unique_ptr<Node>, NtfsFolderOrder> children;
  std::shared_ptr<FileData> file;
};

namespace {

// The components of a path text from the one root, as the host's mapping
// splits it (path_text.h), a drive as the folder "C:"; ".." never climbs
// above the root. False for a text holding a NUL.
bool SplitPath(const std::string& text, std::vector<std::string>* parts) {
  parts->clear();
  // A NUL would cut the name short in the host's calls, so such a text names nothing here.
  if (text.find('\0') != std::string::npos) return false;
  internal::PathText split = internal::SplitPathText(text);
  // A drive becomes its own upper-cased component, so "c:" and "C:" lead to the same folder "C:".
  if (split.drive != '\0') parts->push_back({AsciiUpper(split.drive), ':'});
  for (std::string_view part : split.parts) {
    // SplitPathText has already resolved the other ".." components; dropping the leading ones
    // keeps the walk at the root, so "c:\..\..\init\b.ini" finds the same file as "c:\init\b.ini".
    if (part != "..") parts->emplace_back(part);  // only a leading one is left
  }
  return true;
}

// A stream over one file's bytes, for OpenExclusive. It writes into the
// file it was opened on, as a POSIX descriptor does, even when a
// replacement has put another file under the name meanwhile.
struct Stream {
  // Holding the FileData, not the node, keeps the bytes alive and written to after WriteFileAtomic
  // puts a new FileData under the name.
  std::shared_ptr<MemoryFileSystem::FileData> file;
  // Points at the file system's clock_ns_, so writes through the stream move the time on the same
  // scale as Tick.
  std::int64_t* clock;
  std::size_t pos = 0;
};

ssize_t StreamRead(void* cookie, char* buffer, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  const std::string& bytes = s->file->bytes;
  // At or past the end, 0 tells stdio that the end of the file is reached.
  if (s->pos >= bytes.size()) return 0;
  std::size_t n = std::min(size, bytes.size() - s->pos);
  std::memcpy(buffer, bytes.data() + s->pos, n);
  s->pos += n;
  return static_cast<ssize_t>(n);
}

ssize_t StreamWrite(void* cookie, const char* buffer, size_t size) {
  auto* s = static_cast<Stream*>(cookie);
  std::string& bytes = s->file->bytes;
  // Writing past the end grows the string; bytes skipped by an earlier seek past the end become
  // NULs. Writing "TW" at position 0 over "two" leaves the size at 3 and gives "TWo".
  if (bytes.size() < s->pos + size) bytes.resize(s->pos + size);
  std::memcpy(bytes.data() + s->pos, buffer, size);
  s->pos += size;
  // Every write, even one of no new bytes, moves the modification time, so Identify sees a change.
  s->file->mtime_ns = ++*s->clock;
  return static_cast<ssize_t>(size);
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<Stream*>(cookie);
  off64_t base = 0;
  // SEEK_SET keeps base 0; the other two measure from the position or the current size.
  if (whence == SEEK_CUR) base = static_cast<off64_t>(s->pos);
  if (whence == SEEK_END) base = static_cast<off64_t>(s->file->bytes.size());
  off64_t at = base + *offset;
  // A position before the start is refused, as lseek does; one past the end is allowed and takes
  // effect at the next write.
  if (at < 0) {
    errno = EINVAL;
    return -1;
  }
  s->pos = static_cast<std::size_t>(at);
  *offset = at;
  return 0;
}

int StreamClose(void* cookie) {
  auto* s = static_cast<Stream*>(cookie);
  // Releases the exclusive hold before the cookie, and with it this stream's share of the
  // FileData, goes.
  s->file->held = false;
  delete s;
  return 0;
}

}  // namespace

// The root has an empty name and takes the first id from the counter; every path component hangs
// below it.
MemoryFileSystem::MemoryFileSystem() { root_ = NewFolder(""); }

MemoryFileSystem::~MemoryFileSystem() = default;

MemoryFileSystem::Node* MemoryFileSystem::Find(const std::string& path,
                                               Cause* cause) const {
  // Lets callers that only need the node pass no cause.
  Cause ignored = Error::kNone;
  if (cause == nullptr) cause = &ignored;
  // Nodes are never removed, so a text once found keeps naming its node.
  if (auto it = found_.find(path); it != found_.end()) return it->second;
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) {
    *cause = Error::kNotFound;
    return nullptr;
  }
  Node* node = root_.get();
  for (const std::string& part : parts) {
    // A component below a file gives kPathNotFound, as for "c:\init\b.ini\x", while a missing name
    // gives kNotFound.
    if (!node->is_directory) {
      *cause = Error::kPathNotFound;
      return nullptr;
    }
    auto it = node->children.find(part);
    if (it == node->children.end()) {
      *cause = Error::kNotFound;
      return nullptr;
    }
    node = it->second.get();
  }
  // Keyed by the exact text, so each spelling of a path is cached on its own.
  found_.emplace(path, node);
  return node;
}

MemoryFileSystem::Node* MemoryFileSystem::Parent(const std::string& path,
                                                 std::string* name,
                                                 Cause* cause) const {
  // A folder, once there, stays: a text whose folder was found keeps it.
  if (auto it = parents_.find(path); it != parents_.end()) {
    *name = it->second.name;
    return it->second.folder;
  }
  std::vector<std::string> parts;
  // No components means the text names the root, which has no parent, so there is no name to
  // return.
  if (!SplitPath(path, &parts) || parts.empty()) {
    *cause = Error::kNotFound;
    return nullptr;
  }
  *name = parts.back();
  Node* node = root_.get();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = node->children.find(parts[i]);
    if (it == node->children.end()) {
      *cause = Error::kNotFound;
      return nullptr;
    }
    node = it->second.get();
    // Unlike Find, the node is tested after the step, so only folders above the last component
    // must be directories.
    if (!node->is_directory) {
      *cause = Error::kPathNotFound;
      return nullptr;
    }
  }
  parents_.emplace(path, Placed{node, *name});
  return node;
}

MemoryFileSystem::Node* MemoryFileSystem::WritableParent(
    const std::string& path, std::string* name, Cause* cause) const {
  Node* parent = Parent(path, name, cause);
  // A read-only folder takes no new entries, so CreateFolder, MayWrite and a creating open stop
  // here with access denied.
  if (parent != nullptr && parent->read_only) {
    *cause = Error::kAccessDenied;
    return nullptr;
  }
  return parent;
}

std::unique_ptr<MemoryFileSystem::Node> MemoryFileSystem::NewFolder(
    const std::string& name) {
  auto node = std::make_unique<Node>();
  node->name = name;
  node->is_directory = true;
  node->folder_id = NextInode();
  return node;
}

MemoryFileSystem::Node* MemoryFileSystem::NewFile(Node* parent,
                                                  const std::string& name) {
  auto node = std::make_unique<Node>();
  node->name = name;
  // Inode and time are drawn in this order, so a new file's inode and mtime both come from the
  // counters at creation.
  node->file = std::make_shared<FileData>();
  node->file->inode = NextInode();
  node->file->mtime_ns = Tick();
  Node* raw = node.get();
  // The caller has checked that no entry of this name exists; assigning over one would drop it.
  parent->children[name] = std::move(node);
  return raw;
}

bool MemoryFileSystem::AddFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> parts;
  // Each missing component is made a folder; it stops with false where a file stands, leaving any
  // folders already made.
  if (!SplitPath(path, &parts)) return false;
  Node* node = root_.get();
  for (const std::string& part : parts) {
    // The recursive mutex lets AddFile call this while holding the lock.
    std::unique_ptr<Node>& child = node->children[part];
    if (!child) child = NewFolder(part);
    if (!child->is_directory) return false;
    node = child.get();
  }
  return true;
}

bool MemoryFileSystem::AddFile(const std::string& path, std::string_view data) {
  std::lock_guard lock(mutex_);
  // An existing file is refilled in place, keeping its inode, and gets a new time; a folder at the
  // path falls through and fails at 487.
  if (Node* node = Find(path); node != nullptr && !node->is_directory) {
    node->file->bytes.assign(data);
    node->file->mtime_ns = Tick();
    return true;
  }
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts) || parts.empty()) return false;
  std::string folder;
  // Rebuilds the folder part as "C:/init/", which AddFolder splits again; a one-component path
  // gives "", which names the root and succeeds.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) folder += parts[i] + "/";
  if (!AddFolder(folder)) return false;
  std::string name;
  Cause cause = Error::kNone;
  Node* parent = Parent(path, &name, &cause);
  if (parent == nullptr) return false;
  auto it = parent->children.find(name);
  // Parent may have found an existing entry of any spelling; only a missing name makes a new file.
  Node* node = it != parent->children.end() ? it->second.get()
                                            : NewFile(parent, name);
  if (node->is_directory) return false;
  node->file->bytes.assign(data);
  node->file->mtime_ns = Tick();
  return true;
}

std::optional<std::string> MemoryFileSystem::Contents(
    const std::string& path) const {
  std::lock_guard lock(mutex_);
  const Node* node = Find(path);
  // A folder has no bytes, so it reads as no file.
  if (node == nullptr || node->is_directory) return std::nullopt;
  return node->file->bytes;
}

// SplitPath's components, upper-cased, each after a "/".
std::string MemoryFileSystem::FileKey(const std::string& path) {
  // The empty key stands for a text holding a NUL, which names nothing.
  if (path.find('\0') != std::string::npos) return {};
  internal::PathText split = internal::SplitPathText(path);
  std::string key;
  key.reserve(path.size() + 2);
  // The drive is keyed as the folder "/C:", matching SplitPath's component.
  if (split.drive != '\0') key += {'/', AsciiUpper(split.drive), ':'};
  for (std::string_view part : split.parts) {
    // Here every ".." is dropped, on the same footing as SplitPath after SplitPathText's
    // resolution, so "c:\..\init\\a.ini" keys as "/C:/INIT/A.INI".
    if (part == "..") continue;
    key += '/';
    for (char c : part) key += AsciiUpper(c);
  }
  // A text naming the root keys as "/" rather than empty, keeping the empty key for texts with a
  // NUL.
  if (key.empty()) key = "/";
  return key;
}

std::unique_ptr<FolderHold> MemoryFileSystem::HoldFolder(const std::string&) {
  // No folder can be renamed or removed here, so there is nothing to hold.
  return nullptr;
}

Error MemoryFileSystem::ListFolder(const std::string& dir,
                                   std::vector<DirEntry>* entries) {
  std::lock_guard lock(mutex_);
  // Cleared first, so a failed listing leaves no stale entries behind.
  entries->clear();
  Cause cause = Error::kNone;
  const Node* node = Find(dir, &cause);
  if (node == nullptr) return Error(cause, dir);
  if (!node->is_directory) return Error(Error::kPathNotFound, dir);
  // The map's order is the listing's order; each entry keeps the spelling it was created with.
  for (const auto& [key, child] : node->children) {
    entries->push_back({child->name, child->is_directory});
  }
  return Error();
}

Error MemoryFileSystem::GetFolderId(const std::string& dir, NodeId* id) {
  std::lock_guard lock(mutex_);
  Cause cause = Error::kNone;
  const Node* node = Find(dir, &cause);
  if (node == nullptr) return Error(cause, dir);
  if (!node->is_directory) return Error(Error::kPathNotFound, dir);
  *id = {1, node->folder_id};
  return Error();
}

Error MemoryFileSystem::RealPath(const std::string& path, std::string* real) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return Error(Error::kBadPath, path);
  real->assign("/");
  const Node* node = root_.get();
  for (const std::string& part : parts) {
    // After the leading "/", each component after the first gets its own separator.
    if (real->back() != '/') real->push_back('/');
    const Node* child = nullptr;
    if (node != nullptr && node->is_directory) {
      auto it = node->children.find(part);
      if (it != node->children.end()) child = it->second.get();
    } else if (node != nullptr) {
      // A file where a folder must be.
      return Error(Error::kPathNotFound, path);
    }
    // Names found keep their stored spelling; from the first missing one, node is nullptr and the
    // rest are appended as given, so "c:\INIT\.\SUB\New\x" gives "/C:/Init/sub/New/x".
    real->append(child != nullptr ? child->name : part);
    node = child;
  }
  return Error();
}

std::uint32_t MemoryFileSystem::GetAttributes(const std::string& path) {
  std::lock_guard lock(mutex_);
  const Node* node = Find(path);
  if (node == nullptr) return kInvalidAttributes;
  if (node->is_directory) return kAttrDirectory;
  // Only the read-only bit of a file is reported; a folder's read-only bit is not shown here.
  return node->file->read_only ? kAttrReadOnly : kAttrNormal;
}

Error MemoryFileSystem::SetAttributes(const std::string& path,
                                      std::uint32_t attributes) {
  std::lock_guard lock(mutex_);
  if (attributes == kInvalidAttributes) return Error(Error::kOther, path);
  Cause cause = Error::kNone;
  Node* node = Find(path, &cause);
  if (node == nullptr) return Error(cause, path);
  // Only the read-only bit is kept from the attributes; any other bit is dropped without error.
  bool read_only = (attributes & kAttrReadOnly) != 0;
  if (node->is_directory) {
    node->read_only = read_only;
  } else {
    node->file->read_only = read_only;
  }
  return Error();
}

Error MemoryFileSystem::CreateFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string name;
  Cause cause = Error::kNone;
  Node* parent = WritableParent(path, &name, &cause);
  if (parent == nullptr) return Error(cause, path);
  // operator[] makes an empty slot when the name is missing, which NewFolder fills at once; a slot
  // already set, of any spelling, means the name is taken.
  std::unique_ptr<Node>& child = parent->children[name];
  if (child) return Error(Error::kAlreadyExists, path);
  child = NewFolder(name);
  return Error();
}

Error MemoryFileSystem::CopyFile(const std::string& from,
                                 const std::string& to) {
  std::lock_guard lock(mutex_);
  Cause cause = Error::kNone;
  const Node* source = Find(from, &cause);
  if (source == nullptr) return Error(cause, from);
  if (source->is_directory) return Error(Error::kAccessDenied, from);
  std::string name;
  Node* parent = Parent(to, &name, &cause);
  if (parent == nullptr) return Error(cause, to);
  auto it = parent->children.find(name);
  Node* target = nullptr;
  if (it != parent->children.end()) {
    target = it->second.get();
    if (target->is_directory) return Error(Error::kAccessDenied, to);
    // One FileData behind both texts, as "/d/b.ini" to "/d/B.INI", is refused rather than copied
    // onto itself.
    if (target->file == source->file) return Error(Error::kSameFile, to);
    if (target->file->read_only) return Error(Error::kAccessDenied, to);
  } else {
    // An existing target in a read-only folder is still written, as it takes no new entry; only a
    // new one is refused.
    if (parent->read_only) return Error(Error::kAccessDenied, to);
    target = NewFile(parent, name);
  }
  // Writing into the target's FileData keeps its inode, so a copy over a file changes bytes and
  // time but not identity.
  FileData& out = *target->file;
  out.bytes = source->file->bytes;
  out.read_only = source->file->read_only;
  out.mtime_ns = source->file->mtime_ns;
  return Error();
}

Error MemoryFileSystem::ReadFile(const std::string& path, std::string* data) {
  std::lock_guard lock(mutex_);
  // Cleared first, so every failure leaves the output empty.
  data->clear();
  Cause cause = Error::kNone;
  const Node* node = Find(path, &cause);
  if (node == nullptr) return Error(cause, path);
  if (node->is_directory) return Error(Error::kAccessDenied, path);
  *data = node->file->bytes;
  return Error();
}

Error MemoryFileSystem::WriteFileAtomic(const std::string& path,
                                        std::string_view data) {
  std::lock_guard lock(mutex_);
  // MayWrite returns ok only when the parent exists, so the Parent call below cannot return
  // nullptr.
  if (Error refused = MayWrite(path); !refused.ok()) return refused;
  std::string name;
  Cause cause = Error::kNone;
  Node* parent = Parent(path, &name, &cause);
  auto it = parent->children.find(name);
  if (it == parent->children.end()) {
    // NewFile already gave the new file an inode and a time.
    NewFile(parent, name)->file->bytes.assign(data);
    return Error();
  }
  // A new file renamed over the old one: a new inode, and a stream still
  // open on the old file keeps the old bytes. With no stream open on it the
  // old file's storage is taken over, as nothing can tell the difference.
  std::shared_ptr<FileData>& file = it->second->file;
  // A count of 1 means only the node holds it, so no stream can tell reuse from a new file;
  // otherwise open streams keep the old FileData.
  if (file.use_count() == 1) {
    file->bytes.assign(data);
  } else {
    auto replacement = std::make_shared<FileData>();
    replacement->bytes.assign(data);
    file = std::move(replacement);
  }
  // Both branches get a new inode and time, so even identical bytes make a new identity.
  file->inode = NextInode();
  file->mtime_ns = Tick();
  return Error();
}

Error MemoryFileSystem::MayWrite(const std::string& path) const {
  std::string name;
  Cause cause = Error::kNone;
  Node* parent = WritableParent(path, &name, &cause);
  if (parent == nullptr) return Error(cause, path);
  auto it = parent->children.find(name);
  // A missing name may be created, since WritableParent has checked the folder.
  if (it == parent->children.end()) return Error();
  const Node& node = *it->second;
  if (node.is_directory || node.file->read_only) {
    return Error(Error::kAccessDenied, path);
  }
  return Error();
}

bool MemoryFileSystem::CanWrite(const std::string& path) {
  std::lock_guard lock(mutex_);
  return MayWrite(path).ok();
}

FileIdentity MemoryFileSystem::Identify(const std::string& path) {
  std::lock_guard lock(mutex_);
  const Node* node = Find(path);
  FileIdentity identity;
  // A missing path or a folder gives the default identity, whose exists is false.
  if (node == nullptr || node->is_directory) return identity;
  identity.exists = true;
  identity.size = node->file->bytes.size();
  identity.inode = node->file->inode;
  identity.mtime_ns = node->file->mtime_ns;
  return identity;
}

Error MemoryFileSystem::OpenExclusive(const std::string& path, OpenMode mode,
                                      std::FILE** stream) {
  std::lock_guard lock(mutex_);
  *stream = nullptr;
  Cause cause = Error::kNone;
  Node* node = Find(path, &cause);
  bool created = false;
  // Only a missing last name is created; kPathNotFound, a file where a folder must be, is reported
  // as is.
  if (node == nullptr && cause == Error::kNotFound &&
      mode == OpenMode::kCreateOrEmpty) {
    std::string name;
    Node* parent = WritableParent(path, &name, &cause);
    if (parent == nullptr) return Error(cause, path);
    node = NewFile(parent, name);
    created = true;
  }
  if (node == nullptr) return Error(cause, path);
  if (node->is_directory) return Error(Error::kAccessDenied, path);
  FileData& file = *node->file;
  // A file just created is writable whatever the mode; read-only blocks every mode but kRead on an
  // existing file.
  if (mode != OpenMode::kRead && !created && file.read_only) {
    return Error(Error::kAccessDenied, path);
  }
  // Checked before any emptying, so a failed second kCreateOrEmpty open leaves the held file's
  // bytes alone.
  if (file.held) return Error(Error::kSharingViolation, path);
  cookie_io_functions_t io{StreamRead, StreamWrite, StreamSeek, StreamClose};
  auto* cookie = new Stream{node->file, &clock_ns_};
  // "r+" neither creates nor truncates; creation and emptying are done by this method itself.
  std::FILE* out = fopencookie(cookie, mode == OpenMode::kRead ? "r" : "r+", io);
  if (out == nullptr) {
    delete cookie;
    return Error(Error::kOther, path);
  }
  file.held = true;
  // Emptied only after the open succeeds; an already empty file keeps its time.
  if (mode == OpenMode::kCreateOrEmpty && !created && !file.bytes.empty()) {
    file.bytes.clear();
    file.mtime_ns = Tick();
  }
  *stream = out;
  return Error();
}

Error MemoryFileSystem::RenameFolder(const std::string& from,
                                     const std::string&) {
  // Nodes are never moved or removed here, which the caches in Find and Parent depend on.
  return Error(Error::kAccessDenied, from);
}
Error MemoryFileSystem::RemoveFile(const std::string& path) {
  return Error(Error::kAccessDenied, path);
}
Error MemoryFileSystem::RemoveFolder(const std::string& path) {
  return Error(Error::kAccessDenied, path);
}
Error MemoryFileSystem::CopyFolderTime(const std::string&,
                                       const std::string& to) {
  return Error(Error::kAccessDenied, to);
}

}  // namespace platform::testing
