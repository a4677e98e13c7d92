// Keeps the path cache's folder listings in step with the entries this
// process creates and the listings its folder walk reads.
#include "platform/path_cache.h"

#include <dirent.h>

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/listing_cache.h"
#include "platform/path_text.h"
#include "platform/resolution_cache.h"

namespace platform::internal {

bool PathCacheNote::Split(const std::string& path) {
  std::string entry = WithoutTrailingSlashes(path);
  std::size_t slash = entry.rfind('/');
  if (slash == std::string::npos) {
    folder_.push_back('.');  // not = ".": a false -Wrestrict in GCC 12
    name_ = entry;
  } else {
    folder_ = entry.substr(0, slash == 0 ? 1 : slash);
    name_ = entry.substr(slash + 1);
  }
  return !(name_.empty() || name_ == "." || name_ == "..");
}

void PathCacheNote::Look(const struct stat* folder_st) {
  PathCache& cache = Cache();
  // Only reads: workers creating files side by side need not wait for
  // each other here.
  std::shared_lock shared(cache.mutex);
  const Listing* listing = cache.listings.Cached(folder_);
  if (listing == nullptr) return;
  if (cache.trusted_hosts.count(folder_) != 0) {
    trusted_ = current_ = true;  // pinned: taken as current, no stat
    return;
  }
  struct stat st;
  if (folder_st == nullptr) {
    if (stat(folder_.c_str(), &st) != 0) return;
    folder_st = &st;
  }
  current_ = listing->Matches(*folder_st);
  if (current_) mtime_ns_ = listing->seen.mtime_ns;
}

PathCacheNote::PathCacheNote(const std::string& path) {
  if (Split(path)) Look(nullptr);
}

PathCacheNote::PathCacheNote(const std::string& path,
                             const struct stat& folder_st) {
  if (Split(path)) Look(&folder_st);
}

void PathCacheNote::Created() { Changed(true); }

void PathCacheNote::Removed() { Changed(false); }

void PathCacheNote::Changed(bool added) {
  if (!current_) return;
  current_ = false;
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  Listing* listing = cache.listings.Cached(folder_);
  if (listing == nullptr) return;
  if (trusted_) {
    // The folder's identity is left as it was seen: once unpinned, the
    // next check reads the listing again.
    if (added) {
      listing->Add(name_);
    } else {
      listing->Remove(name_);
    }
    return;
  }
  struct stat st;
  if (stat(folder_.c_str(), &st) != 0 || listing->seen.dev != st.st_dev ||
      listing->seen.ino != st.st_ino || listing->seen.mtime_ns != mtime_ns_) {
    return;  // rescanned or replaced meanwhile
  }
  listing->seen.mtime_ns = MtimeNs(st);
  listing->seen.size = st.st_size;
  if (added) {
    listing->Add(name_);
  } else {
    listing->Remove(name_);
  }
}

void NoteListing(const std::string& folder, const struct stat& folder_st,
                 const std::vector<DirEntry>& entries,
                 const std::vector<bool>& special) {
  Listing listing;
  listing.seen = IdentityOf(folder_st);
  if (!listing.seen.is_directory) return;
  listing.names.reserve(entries.size());
  listing.exact.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    listing.Add(entries[i].name);
    if (i >= special.size() || special[i]) {
      listing.special.insert(entries[i].name);
    }
  }
  const std::string key = WithoutTrailingSlashes(folder);
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.listings.Store(key, std::move(listing));
}

bool IsSpecialEntry(unsigned char d_type) {
  return d_type != DT_REG && d_type != DT_DIR;
}

}  // namespace platform::internal
