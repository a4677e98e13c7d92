/*
 * Reads host folders into listings that answer case-insensitive look-ups, and keeps them keyed by
 * folder path. A folder is rescanned only when the stat() identity its caller just took differs
 * from the one stored with its listing. Current checks the cached listing, scans on a mismatch and
 * keeps the result through Store, which drops the whole cache once the bound is reached. Every
 * drop bumps the drops counter, so holders of listing pointers can tell when theirs may be gone.
 */
#include "platform/listing_cache.h"

#include <dirent.h>

#include <cerrno>
#include <utility>

namespace platform::internal {
namespace {

// Beyond this many cached folders the whole cache is dropped; a run touches
// a few hundred folders at most.
constexpr std::size_t kMaxCachedFolders = 4096;

}  // namespace

Identity StatIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

bool ListingCache::Scan(const std::string& folder, const Identity& id,
                        Listing* listing) {
  ++scans_;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  listing->seen = id;
  listing->names.clear();
  listing->exact.clear();
  listing->special.clear();
  // readdir returns null both at the end and on an error, and only errno, cleared here, tells the
  // two apart.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing->Add(std::string(name));
    if (IsSpecialEntry(entry->d_type)) listing->special.emplace(name);
  }
  bool ok = errno == 0;
  closedir(dir);
  return ok;
}

Listing& ListingCache::Store(const std::string& folder, Listing listing) {
  if (folders_.size() >= kMaxCachedFolders && folders_.count(folder) == 0) {
    Clear();
  }
  return folders_.insert_or_assign(folder, std::move(listing)).first->second;
}

const Listing* ListingCache::Current(const std::string& folder,
                                     const Identity& id) {
  if (!id.is_directory) return nullptr;
  auto it = folders_.find(folder);
  if (it != folders_.end() && it->second.seen == id) return &it->second;
  Listing listing;
  if (!Scan(folder, id, &listing)) {
    if (it != folders_.end()) {
      folders_.erase(it);
      ++drops_;
    }
    return nullptr;
  }
  return &Store(folder, std::move(listing));
}

void ListingCache::Clear() {
  folders_.clear();
  ++drops_;
}

}  // namespace platform::internal
