#include "platform/overlay_file_system.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "platform/memory_stream.h"
#include "platform/path_key.h"
#include "platform/path_map.h"

namespace platform {
namespace {

// Set above every inode a host gives, so an overlay file never looks like
// the base file it replaces.
constexpr std::uint64_t kOverlayInode = std::uint64_t{1} << 62;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// `host` without trailing separators, with one "/" between components.
std::string Normalised(const std::string& host) {
  std::string out;
  out.reserve(host.size());
  for (char c : host) {
    if (IsSeparator(c)) {
      if (out.empty() || out.back() != '/') out += '/';
    } else {
      out += c;
    }
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string Key(const std::string& host) { return PathKey(host); }

std::string ParentOf(const std::string& host) {
  std::string path = Normalised(host);
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& host) {
  std::string path = Normalised(host);
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsInSeparator(const std::string& text) {
  return !text.empty() && IsSeparator(text.back());
}

bool UpperLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Upper(x)) <
               static_cast<unsigned char>(Upper(y));
      });
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

OverlayFileSystem::OverlayFileSystem(FileSystem& base) : base_(base) {}

OverlayFileSystem::Entry OverlayFileSystem::LookUp(const std::string& key,
                                                   const std::string& host) {
  Entry entry;
  auto it = nodes_.find(key);
  if (it != nodes_.end()) {
    entry.node = &it->second;
    entry.kind = it->second.is_folder ? Kind::kFolder : Kind::kFile;
    entry.read_only = it->second.read_only;
    return entry;
  }
  std::uint32_t attributes = base_.GetAttributes(host);
  if (attributes == kInvalidAttributes) return entry;
  entry.kind = (attributes & kAttrDirectory) ? Kind::kFolder : Kind::kFile;
  entry.read_only = (attributes & kAttrReadOnly) != 0;
  return entry;
}

bool OverlayFileSystem::FolderExists(const std::string& host) {
  return LookUp(Key(host), host).kind == Kind::kFolder;
}

bool OverlayFileSystem::MayCreateAt(const std::string& host,
                                    const std::string& path_text) {
  std::string parent = ParentOf(host);
  auto it = nodes_.find(Key(parent));
  if (it != nodes_.end()) return it->second.is_folder;
  // A folder of the base: it must take new entries, as on the disk.
  return FolderExists(parent) && base_.CanWrite(path_text);
}

OverlayFileSystem::Node& OverlayFileSystem::Put(const std::string& key,
                                                const std::string& host) {
  auto [it, added] = nodes_.try_emplace(key);
  if (added) {
    it->second.host = Normalised(host);
    children_[Key(ParentOf(host))].insert(key);
  }
  it->second.version = ++versions_;
  return it->second;
}

bool OverlayFileSystem::LoadLocked(const Entry& entry, const std::string& host,
                                   std::string* data, int* error) {
  if (entry.node != nullptr && entry.node->data) {
    *data = *entry.node->data;
    return true;
  }
  const std::string& source =
      entry.node != nullptr ? entry.node->source : host;
  return base_.ReadFile(source, data, error);
}

bool OverlayFileSystem::ListFolder(const std::string& dir,
                                   std::vector<DirEntry>* entries) {
  entries->clear();
  std::string host = HostPath(dir);
  std::string key = Key(host);
  std::lock_guard lock(mutex_);
  Entry folder = LookUp(key, host);
  if (folder.kind != Kind::kFolder) return false;
  // A folder the overlay made has nothing below it in the base.
  if (folder.node == nullptr && !base_.ListFolder(dir, entries)) return false;
  auto children = children_.find(key);
  if (children == children_.end()) return true;
  std::set<std::string> listed;
  for (const DirEntry& e : *entries) listed.insert(Key(e.name));
  for (const std::string& child : children->second) {
    const Node& node = nodes_.at(child);
    std::string name = NameOf(node.host);
    if (listed.insert(Key(name)).second) {
      entries->push_back({name, node.is_folder});
    }
  }
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) {
              if (UpperLess(a.name, b.name)) return true;
              if (UpperLess(b.name, a.name)) return false;
              return a.name < b.name;
            });
  return true;
}

bool OverlayFileSystem::GetFolderId(const std::string& dir, NodeId* id) {
  std::string host = HostPath(dir);
  std::string key = Key(host);
  {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(key);
    if (it != nodes_.end()) {
      if (!it->second.is_folder) return false;
      id->volume = kOverlayInode;
      id->index = std::hash<std::string>()(key);
      return true;
    }
  }
  return base_.GetFolderId(dir, id);
}

bool OverlayFileSystem::RealPath(const std::string& path, std::string* real) {
  return base_.RealPath(path, real);
}

std::uint32_t OverlayFileSystem::GetAttributes(const std::string& path) {
  std::string host = HostPath(path);
  std::lock_guard lock(mutex_);
  Entry entry = LookUp(Key(host), host);
  switch (entry.kind) {
    case Kind::kNone:
      return kInvalidAttributes;
    case Kind::kFolder:
      return kAttrDirectory;
    case Kind::kFile:
      break;
  }
  return entry.read_only ? kAttrReadOnly : kAttrNormal;
}

bool OverlayFileSystem::SetAttributes(const std::string& path,
                                      std::uint32_t attributes) {
  if (attributes == kInvalidAttributes) return false;
  std::string host = HostPath(path);
  std::string key = Key(host);
  bool read_only = (attributes & kAttrReadOnly) != 0;
  std::lock_guard lock(mutex_);
  Entry entry = LookUp(key, host);
  if (entry.kind == Kind::kNone) return false;
  if (entry.kind == Kind::kFolder || entry.read_only == read_only) return true;
  if (entry.node == nullptr) {
    // A base file with other attributes: the overlay takes it over, its
    // bytes still read from the base.
    std::int64_t mtime = base_.Identify(host).mtime_ns;
    Node& node = Put(key, host);
    node.source = host;
    node.mtime_ns = mtime;
    node.read_only = read_only;
    return true;
  }
  Node& node = Put(key, host);
  node.read_only = read_only;
  return true;
}

bool OverlayFileSystem::CreateFolder(const std::string& path) {
  std::string host = HostPath(path);
  std::string key = Key(host);
  std::lock_guard lock(mutex_);
  if (LookUp(key, host).kind != Kind::kNone) return false;
  if (!MayCreateAt(host, path)) return false;
  Node& node = Put(key, host);
  node.is_folder = true;
  node.mtime_ns = NowNs();
  return true;
}

bool OverlayFileSystem::CopyFile(const std::string& from,
                                 const std::string& to, int* error) {
  std::string from_host = HostPath(from);
  std::string to_host = HostPath(to);
  std::string from_key = Key(from_host);
  std::string to_key = Key(to_host);
  auto fail = [error](int e) {
    *error = e;
    return false;
  };
  if (EndsInSeparator(to)) return fail(AccessDeniedError());
  if (from_key == to_key) return fail(kErrorSameFile);
  std::lock_guard lock(mutex_);
  Entry source = LookUp(from_key, from_host);
  if (source.kind == Kind::kNone) return fail(NotFoundError());
  if (source.kind != Kind::kFile) return fail(AccessDeniedError());
  Entry target = LookUp(to_key, to_host);
  if (target.kind == Kind::kFolder || target.read_only) {
    return fail(AccessDeniedError());
  }
  if (target.node == nullptr && !MayCreateAt(to_host, to)) {
    return fail(FolderExists(ParentOf(to_host)) ? AccessDeniedError()
                                                : NotFoundError());
  }

  std::shared_ptr<const std::string> data;
  std::string origin = from_host;
  std::int64_t mtime = 0;
  if (source.node != nullptr) {
    data = source.node->data;
    origin = source.node->source;
    mtime = source.node->mtime_ns;
  } else {
    FileIdentity id = base_.Identify(from_host);
    if (!id.exists) return fail(NotFoundError());
    mtime = id.mtime_ns;
  }
  Node& node = Put(to_key, to_host);
  node.is_folder = false;
  node.data = std::move(data);
  node.source = node.data ? std::string() : origin;
  node.read_only = source.read_only;
  node.mtime_ns = mtime;
  return true;
}

bool OverlayFileSystem::ReadFile(const std::string& path, std::string* data,
                                 int* error) {
  data->clear();
  std::string host = HostPath(path);
  std::shared_ptr<const std::string> bytes;
  std::string source = path;
  {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(Key(host));
    if (it != nodes_.end()) {
      if (it->second.is_folder) {
        *error = AccessDeniedError();
        return false;
      }
      bytes = it->second.data;
      source = it->second.source;
    }
  }
  if (bytes) {
    *data = *bytes;
    return true;
  }
  // Read outside the lock: the base holds what no one here changes.
  return base_.ReadFile(source, data, error);
}

bool OverlayFileSystem::WriteFileAtomic(const std::string& path,
                                        std::string_view data) {
  std::string host = HostPath(path);
  std::string key = Key(host);
  auto bytes = std::make_shared<const std::string>(data);
  std::lock_guard lock(mutex_);
  if (EndsInSeparator(path)) return false;
  Entry entry = LookUp(key, host);
  if (entry.kind == Kind::kFolder || entry.read_only) return false;
  if (entry.node == nullptr && !MayCreateAt(host, path)) return false;
  Node& node = Put(key, host);
  node.data = std::move(bytes);
  node.source.clear();
  node.mtime_ns = NowNs();
  return true;
}

bool OverlayFileSystem::CanWrite(const std::string& path) {
  if (EndsInSeparator(path)) return false;
  std::string host = HostPath(path);
  std::lock_guard lock(mutex_);
  Entry entry = LookUp(Key(host), host);
  if (entry.kind == Kind::kFolder || entry.read_only) return false;
  if (entry.node != nullptr) return FolderExists(ParentOf(host));
  return MayCreateAt(host, path);
}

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
  if (!source.empty()) id.size = base_.Identify(source).size;
  return id;
}

std::FILE* OverlayFileSystem::OpenExclusive(const std::string& path,
                                            OpenMode mode, int* error) {
  std::string host = HostPath(path);
  std::string key = Key(host);
  std::lock_guard lock(mutex_);
  Entry entry = LookUp(key, host);
  if (entry.kind == Kind::kFolder) {
    *error = AccessDeniedError();
    return nullptr;
  }
  if (held_.count(key) != 0) {
    *error = SharingViolationError();
    return nullptr;
  }
  std::string bytes;
  if (entry.kind == Kind::kNone) {
    if (mode != OpenMode::kCreateOrEmpty || EndsInSeparator(path) ||
        !MayCreateAt(host, path)) {
      *error = NotFoundError();
      return nullptr;
    }
  } else if (mode != OpenMode::kRead && entry.read_only) {
    *error = AccessDeniedError();
    return nullptr;
  } else if (mode != OpenMode::kCreateOrEmpty &&
             !LoadLocked(entry, host, &bytes, error)) {
    return nullptr;
  }
  if (mode == OpenMode::kCreateOrEmpty) {
    // Created or emptied at the open, as on the disk.
    Node& node = Put(key, host);
    node.data = std::make_shared<const std::string>();
    node.source.clear();
    node.mtime_ns = NowNs();
  }
  std::FILE* stream = OpenMemoryStream(
      std::move(bytes), mode != OpenMode::kRead,
      [this, key, host](std::string final_bytes, bool written) {
        Commit(key, host, std::move(final_bytes), written);
      });
  if (stream == nullptr) {
    *error = AccessDeniedError();
    return nullptr;
  }
  held_.insert(key);
  return stream;
}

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

bool OverlayFileSystem::RenameFolder(const std::string&, const std::string&) {
  return false;
}
bool OverlayFileSystem::RemoveFile(const std::string&) { return false; }
bool OverlayFileSystem::RemoveFolder(const std::string&) { return false; }

}  // namespace platform
