// Internal to platform/ on POSIX: the listings of host folders that the
// case-insensitive look-up finds names in, each kept with what stat() saw of
// its folder when it was read, so that a change shows.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii_case.h"
#include "platform/path_cache.h"

namespace platform::internal {

inline std::int64_t MtimeNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
         st.st_mtim.tv_nsec;
}

// What a stat() of a path saw; equal identities of a folder mean an
// unchanged listing.
struct Identity {
  bool exists = false;
  bool is_directory = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime_ns = 0;
  off_t size = 0;  // of a folder: changes with each new entry on some file
                   // systems
  bool operator==(const Identity&) const = default;
};

inline Identity IdentityOf(const struct stat& st) {
  Identity id;
  id.exists = true;
  id.is_directory = S_ISDIR(st.st_mode);
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.mtime_ns = MtimeNs(st);
  id.size = st.st_size;
  return id;
}

// What stat() sees of `path` now; not `exists` when it sees nothing.
Identity StatIdentity(const std::string& path);

// Plain hash, taking a string_view as well.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

struct Listing {
  Identity seen;  // of the folder when the names were read
  // A name in any case spelling -> the name that sorts first in byte order
  // among the entries spelled that way.
  std::unordered_map<std::string, std::string, CaseBlindHash, CaseBlindEqual>
      names;
  // Every name as spelled.
  std::unordered_set<std::string, NameHash, std::equal_to<>> exact;
  // The names in `exact` that are neither regular files nor folders, or
  // whose kind the folder did not tell.
  std::unordered_set<std::string, NameHash, std::equal_to<>> special;

  bool Matches(const struct stat& st) const {
    return seen.dev == st.st_dev && seen.ino == st.st_ino &&
           seen.mtime_ns == MtimeNs(st) && seen.size == st.st_size;
  }
  void Add(const std::string& name) {
    exact.insert(name);
    auto [it, inserted] = names.try_emplace(name, name);
    if (!inserted && name < it->second) it->second = name;
  }
  void Remove(const std::string& name) {
    exact.erase(name);
    special.erase(name);
    auto it = names.find(name);
    if (it == names.end() || it->second != name) return;
    // `name` was the spelling its case-blind name finds. Another spelling
    // of it may be left only where some name has several (names has fewer
    // keys than exact has spellings): the first of those left takes over.
    const std::string* next = nullptr;
    if (names.size() - 1 < exact.size()) {
      for (const std::string& other : exact) {
        if (CaseBlindEqual{}(other, name) && (next == nullptr || other < *next)) {
          next = &other;
        }
      }
    }
    if (next != nullptr) {
      it->second = *next;
    } else {
      names.erase(it);
    }
  }
  // The spelling of the entry `name` names: itself when it exists as
  // spelled, else the case-insensitive match that sorts first; null when
  // none. Good until the listing changes.
  const std::string* Find(std::string_view name) const {
    if (auto it = exact.find(name); it != exact.end()) return &*it;
    auto found = names.find(name);
    if (found == names.end()) return nullptr;
    return &found->second;
  }
};

// What pinned listing `listing` says of the entry Find() gave as `actual`.
inline Listed ListedAs(const Listing& listing, const std::string* actual) {
  if (actual == nullptr) return Listed::kAbsent;
  return listing.special.count(*actual) != 0 ? Listed::kUnknown
                                             : Listed::kPlain;
}

// Listings by host folder path, within a bound. Not locked: the path cache
// (resolution_cache.h) holds one and guards it with its lock. A listing
// stays at its address until dropped; Drops() tells when some were.
class ListingCache {
 public:
  // The listing of `folder` as last read or noted, unchecked; null when none.
  const Listing* Cached(const std::string& folder) const {
    auto it = folders_.find(folder);
    return it == folders_.end() ? nullptr : &it->second;
  }
  Listing* Cached(const std::string& folder) {
    auto it = folders_.find(folder);
    return it == folders_.end() ? nullptr : &it->second;
  }

  // The listing of `folder`, whose identity `id` was just taken; read again
  // when the cached one is older. Null when it cannot be listed.
  const Listing* Current(const std::string& folder, const Identity& id);

  // Keeps `listing` as the one of `folder`. An existing entry is assigned in
  // place: a thread's memo of the folder keeps pointing at it.
  Listing& Store(const std::string& folder, Listing listing);

  void Clear();

  // How many times a folder was read.
  std::uint64_t scans() const { return scans_; }
  // Changes whenever listings are dropped (a pointer to one may then
  // dangle), never otherwise.
  std::uint64_t drops() const { return drops_; }

 private:
  // Reads folder `folder` into `listing`.
  bool Scan(const std::string& folder, const Identity& id, Listing* listing);

  std::unordered_map<std::string, Listing> folders_;
  std::uint64_t scans_ = 0;
  std::uint64_t drops_ = 0;
};

}  // namespace platform::internal
