// Internal to platform/ on POSIX: the path cache. How the folder parts of
// path texts map, with the checks that keep each mapping right and the pins
// that hold one as it is while a folder's files are worked on; the folder
// listings the mappings were found in; all under one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/brief_shared_mutex.h"
#include "platform/listing_cache.h"
#include "platform/path_text.h"

namespace platform::internal {

// A folder whose listing decided how a component of a path text was spelled
// (or that it does not exist), with what stat() saw of it then.
struct FolderCheck {
  std::string folder;
  Identity seen;
};

// How the folder part of one path text maps. It stays right while every
// checked folder looks as it did and, when complete, the host folder still
// exists: components taken as spelled need only exist, and stat() of the
// host folder walks them all.
struct Resolution {
  std::string host;  // host folder; after a missing component, as given
  bool complete = true;
  std::vector<FolderCheck> checks;
  int pins = 0;  // while above 0, taken as it is without checks
};

// A path text taken apart, with the host folder its components hang from.
struct ParsedText : PathText {
  std::string base;
};

// Key of the first `count` components of a path text hanging from `base`.
template <typename Parts>
std::string ResolutionKey(const std::string& base, bool relative,
                          const Parts& parts, std::size_t count) {
  std::size_t size = 1 + base.size();
  for (std::size_t i = 0; i < count; ++i) size += 1 + parts[i].size();
  std::string key;
  key.reserve(size);
  key += relative ? 'r' : 'a';
  key += base;
  for (std::size_t i = 0; i < count; ++i) {
    key += '\0';  // never inside a component
    key += parts[i];
  }
  return key;
}

struct PathCache {
  // Shared by threads that only read pinned mappings (workers copying in
  // the folders of a walk step); everything else takes it alone.
  BriefSharedMutex mutex;
  ListingCache listings;
  // By path-text key (see ResolutionKey).
  std::unordered_map<std::string, Resolution> resolutions;
  // Host folders of pinned mappings, with their pin counts: their cached
  // listings are taken as current.
  std::unordered_map<std::string, int> trusted_hosts;
  std::set<std::string> drive_roots_made;
  // Counts what can end a pinned mapping or change one.
  std::uint64_t mapping_changes = 0;

  // Changes with everything that can end a pinned mapping or drop a cached
  // listing, so that a thread's memo of a pinned folder (folder_memo.h) can
  // tell it still holds.
  std::uint64_t Epoch() const { return mapping_changes + listings.drops(); }
};

inline PathCache& Cache() {
  static PathCache* cache = new PathCache;  // never destroyed: used at exit
  return *cache;
}

// The calls below need the caller to hold the cache's mutex alone.

// How the first `count` components of `p` map, checked or, while a pin holds
// it, as it was last seen (*trusted). *folder gets what stat() saw of the
// host folder when it was checked (untouched when trusted).
Resolution& FolderResolution(PathCache& cache, const ParsedText& p,
                             std::size_t count, Identity* folder,
                             bool* trusted);

// Counts one more pin of `r`; when it is complete, its host folder, which
// *host gets, counts one more pin too. Inline, as DropPin: a profile call
// pins its file's folder, thousands of times a run.
inline void AddPin(PathCache& cache, Resolution& r, std::string* host) {
  ++r.pins;
  if (r.complete) {
    *host = r.host;
    ++cache.trusted_hosts[*host];
  }
}

// Ends one pin AddPin counted, of the mapping under `key` and of host folder
// `host`. A pin dropped meanwhile (a failure, the cache forgotten) may make
// the counts low, never high: the worst is a check too many.
inline void DropPin(PathCache& cache, const std::string& key,
                    const std::string& host) {
  auto it = cache.resolutions.find(key);
  if (it != cache.resolutions.end() && it->second.pins > 0 &&
      --it->second.pins == 0) {
    ++cache.mapping_changes;
  }
  auto trusted = cache.trusted_hosts.find(host);
  if (trusted != cache.trusted_hosts.end() && --trusted->second <= 0) {
    cache.trusted_hosts.erase(trusted);
  }
}

// Ends every pin of the mapping under `key`: its folder changed under it.
void DropAllPins(PathCache& cache, const std::string& key);

}  // namespace platform::internal
