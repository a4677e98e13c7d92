#include "profile/ini_cache.h"

#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "platform/path_map.h"
#include "profile/profile_cache.h"

namespace profile {
namespace {

using FileMap = std::unordered_map<std::string, CachedFile>;

void FlushAtExit() { FlushAll(); }

FileMap& Files() {
  static FileMap* files = [] {
    // The host file system must outlive the exit flush: make sure it exists
    // before the handler is registered, so it is destroyed after it runs.
    platform::Fs();
    auto* map = new FileMap();  // never destroyed: the exit flush needs it
    std::atexit(FlushAtExit);
    return map;
  }();
  return *files;
}

bool Load(const std::string& file, const platform::FileIdentity& identity,
          CachedFile* entry) {
  std::string bytes;
  if (identity.exists) {
    int error = 0;
    if (!platform::Fs().ReadFile(file, &bytes, &error)) {
      if (!platform::IsNotFoundError(error)) return false;
      bytes.clear();  // vanished between the two calls: a missing file
    }
  }
  entry->doc = IniDocument::Parse(bytes);
  entry->identity = identity;
  entry->exists = identity.exists;
  entry->dirty = false;
  return true;
}

bool Write(CachedFile* entry) {
  if (!entry->dirty) return true;
  const platform::FolderMappingPin pin(entry->path_text);
  if (!platform::Fs().WriteFileAtomic(entry->path_text,
                                      entry->doc.Serialize())) {
    return false;
  }
  entry->identity = platform::Fs().Identify(entry->path_text);
  entry->exists = true;
  entry->dirty = false;
  return true;
}

}  // namespace

CachedFile* LookUpFile(const std::string& file) {
  std::string key = platform::HostPath(file);
  FileMap& files = Files();
  auto it = files.find(key);
  if (it != files.end() && it->second.dirty) return &it->second;
  platform::FileIdentity identity = platform::Fs().Identify(file);
  if (it != files.end() && it->second.identity == identity) {
    return &it->second;
  }
  CachedFile loaded;
  loaded.path_text = it != files.end() ? it->second.path_text : file;
  if (!Load(file, identity, &loaded)) {
    if (it != files.end()) files.erase(it);
    return nullptr;
  }
  if (it == files.end()) {
    it = files.emplace(std::move(key), std::move(loaded)).first;
  } else {
    it->second = std::move(loaded);
  }
  return &it->second;
}

bool FlushFile(const std::string& file) {
  FileMap& files = Files();
  auto it = files.find(platform::HostPath(file));
  return it == files.end() || Write(&it->second);
}

bool FlushAll() {
  bool ok = true;
  for (auto& [key, entry] : Files()) ok = Write(&entry) && ok;
  return ok;
}

void DropCacheForTesting() { Files().clear(); }

}  // namespace profile
