#include "profile/ini_cache.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/say.h"
#include "profile/profile_cache.h"

namespace profile {
namespace {

using FileMap = std::unordered_map<std::string, CachedFile>;

void FlushAtExit() { FlushAll(); }

// Held writes nest; the cache serves one thread at a time, so a count does.
int g_held_writes = 0;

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

// Files refused for their size, with the identity they had then: each
// version of a file is reported once, not at every call.
std::unordered_map<std::string, platform::FileIdentity>& Refused() {
  static auto* refused =
      new std::unordered_map<std::string, platform::FileIdentity>();
  return *refused;
}

void ReportTooLarge(const std::string& file, const std::string& key,
                    const platform::FileIdentity& identity) {
  platform::FileIdentity& seen = Refused()[key];
  if (seen == identity) return;
  seen = identity;
  std::string line = file;
  line += ": INI file of " + std::to_string(identity.size);
  line += " bytes is over the limit of " + std::to_string(kMaxIniFileSize);
  line += " bytes (" + std::to_string(kMaxIniFileSize >> 20);
  line += " MiB); neither read nor changed";
  platform::Say(line);
}

bool Load(const std::string& file, const platform::FileIdentity& identity,
          CachedFile* entry, platform::Error* why) {
  std::string bytes;
  if (identity.exists) {
    if (platform::Error error = platform::Fs().ReadFile(file, &bytes);
        !error.ok()) {
      if (!error.IsNotFound()) {
        if (why != nullptr) *why = std::move(error);
        return false;
      }
      bytes.clear();  // vanished between the two calls: a missing file
    }
  }
  entry->doc = IniDocument::Parse(bytes);
  entry->identity = identity;
  entry->exists = identity.exists;
  entry->dirty = false;
  return true;
}

// Steps started ahead write on threads of their own: each asks for its own.
// The flush at exit runs after the main thread's slot is gone; the flag
// (trivially destroyed) tells it so.
thread_local bool t_write_error_gone = false;
struct WriteErrorSlot {
  platform::Error error;
  ~WriteErrorSlot() { t_write_error_gone = true; }
};
thread_local WriteErrorSlot t_last_write_error;

void RememberWriteError(platform::Error error) {
  if (!t_write_error_gone) t_last_write_error.error = std::move(error);
}

bool Write(CachedFile* entry) {
  if (!entry->dirty || g_held_writes > 0) return true;
  const std::unique_ptr<platform::FolderHold> hold =
      platform::Fs().HoldFolder(entry->path_text);
  if (platform::Error error = platform::Fs().WriteFileAtomic(
          entry->path_text, entry->doc.Serialize());
      !error.ok()) {
    RememberWriteError(std::move(error));
    return false;
  }
  entry->identity = platform::Fs().Identify(entry->path_text);
  entry->exists = true;
  entry->dirty = false;
  return true;
}

}  // namespace

CachedFile* LookUpFile(const std::string& file, platform::Error* why) {
  std::string key = platform::Fs().FileKey(file);
  FileMap& files = Files();
  auto it = files.find(key);
  if (it != files.end() && it->second.dirty) return &it->second;
  platform::FileIdentity identity = platform::Fs().Identify(file);
  if (it != files.end() && it->second.identity == identity) {
    return &it->second;
  }
  if (identity.exists && identity.size > kMaxIniFileSize) {
    ReportTooLarge(file, key, identity);
    if (why != nullptr) *why = platform::Error(platform::Error::kOther, file);
    if (it != files.end()) files.erase(it);
    return nullptr;
  }
  CachedFile loaded;
  loaded.path_text = it != files.end() ? it->second.path_text : file;
  if (!Load(file, identity, &loaded, why)) {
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
  auto it = files.find(platform::Fs().FileKey(file));
  return it == files.end() || Write(&it->second);
}

bool FlushAll() {
  bool ok = true;
  for (auto& [key, entry] : Files()) ok = Write(&entry) && ok;
  return ok;
}

HeldWrites::HeldWrites() { ++g_held_writes; }

HeldWrites::~HeldWrites() { --g_held_writes; }

std::vector<std::string> FilesWithPendingEdits() {
  std::vector<std::string> files;
  for (const auto& [key, entry] : Files()) {
    if (entry.dirty) files.push_back(entry.path_text);
  }
  return files;
}

void DropFile(const std::string& file) {
  Files().erase(platform::Fs().FileKey(file));
}

const IniDocument* CurrentDocument(const std::string& file) {
  const CachedFile* cached = LookUpFile(file);
  if (cached == nullptr || !cached->exists || cached->dirty) return nullptr;
  return &cached->doc;
}

platform::Error LastWriteError() {
  return t_write_error_gone ? platform::Error() : t_last_write_error.error;
}

void ClearLastWriteError() { RememberWriteError(platform::Error()); }

platform::Error ReadableFile(const std::string& file) {
  platform::Error why;
  const CachedFile* cached = LookUpFile(file, &why);
  if (cached == nullptr) return why;
  if (!cached->exists && !cached->dirty) {
    return platform::Error(platform::Error::kNotFound, file);
  }
  return platform::Error();
}

void DropCacheForTesting() {
  Files().clear();
  Refused().clear();
}

}  // namespace profile
