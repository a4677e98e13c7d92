#include "platform/resolution_cache.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>

namespace platform::internal {
namespace {

constexpr std::size_t kMaxCachedResolutions = 16384;

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Maps the first `count` components from scratch. A component that exists
// as spelled is taken without reading its folder.
Resolution Resolve(PathCache& cache, const std::string& base, bool relative,
                   const std::vector<std::string_view>& parts,
                   std::size_t count) {
  Resolution r;
  std::vector<std::string> host_parts(parts.begin(), parts.begin() + count);
  std::string folder = Join(base, relative, host_parts, 0);
  for (std::size_t i = 0; i < count; ++i) {
    std::string candidate = Join(base, relative, host_parts, i + 1);
    if (Exists(candidate)) {
      folder = std::move(candidate);
      continue;
    }
    Identity id = StatIdentity(folder);
    r.checks.push_back({folder, id});
    const Listing* listing = cache.listings.Current(folder, id);
    const std::string* actual =
        listing ? listing->Find(host_parts[i]) : nullptr;
    if (actual == nullptr) {  // the rest does not exist: keep it as given
      r.complete = false;
      break;
    }
    host_parts[i] = *actual;
    folder = Join(base, relative, host_parts, i + 1);
  }
  r.host = Join(base, relative, host_parts, count);
  return r;
}

// Whether `r` still maps as it did; when complete, *folder gets what stat()
// sees of the host folder now.
bool StillValid(const Resolution& r, Identity* folder) {
  for (const FolderCheck& check : r.checks) {
    if (!(StatIdentity(check.folder) == check.seen)) return false;
  }
  if (!r.complete) return true;
  *folder = StatIdentity(r.host);
  return folder->exists;
}

// Maps the first `count` components of `p` from the pinned mapping of the
// first count - 1 (a folder walk pins each folder before it enters the
// folders in it): only the last component is looked up, in the parent's
// cached listing, which a pin takes as current. False where that does not
// apply (parent not pinned or missing, the name not listed, the folder not
// there after all): the caller then maps from scratch. *folder gets what
// stat() sees of the host folder.
bool FromPinnedParent(PathCache& cache, const ParsedText& p, std::size_t count,
                      Resolution* out, Identity* folder) {
  if (count == 0 || (p.relative && count == 1)) return false;  // no "./name"
  auto parent = cache.resolutions.find(
      ResolutionKey(p.base, p.relative, p.parts, count - 1));
  if (parent == cache.resolutions.end() || parent->second.pins <= 0 ||
      !parent->second.complete) {
    return false;
  }
  const Resolution& from = parent->second;
  const Listing* listing = cache.listings.Cached(from.host);
  if (listing == nullptr) return false;
  const std::string_view name = p.parts[count - 1];
  const std::string* actual = listing->Find(name);
  if (actual == nullptr) return false;
  Resolution r;
  r.host = from.host;
  if (r.host.back() != '/') r.host += '/';
  r.host += *actual;
  Identity id = StatIdentity(r.host);
  if (!id.exists) return false;
  r.checks = from.checks;
  // A spelling that differs from the text was decided by the parent's
  // listing, as a mapping from scratch would have: it holds while the
  // parent looks as it did when listed.
  if (*actual != name) r.checks.push_back({from.host, listing->seen});
  *out = std::move(r);
  *folder = id;
  return true;
}

}  // namespace

Resolution& FolderResolution(PathCache& cache, const ParsedText& p,
                             std::size_t count, Identity* folder,
                             bool* trusted) {
  std::string key = ResolutionKey(p.base, p.relative, p.parts, count);
  auto it = cache.resolutions.find(key);
  *trusted = it != cache.resolutions.end() && it->second.pins > 0;
  if (*trusted) return it->second;
  if (it != cache.resolutions.end() && StillValid(it->second, folder)) {
    return it->second;
  }
  Resolution r;
  if (!FromPinnedParent(cache, p, count, &r, folder)) {
    r = Resolve(cache, p.base, p.relative, p.parts, count);
    if (r.complete) *folder = StatIdentity(r.host);
  }
  if (it != cache.resolutions.end()) {
    r.pins = it->second.pins;
    it->second = std::move(r);
    ++cache.mapping_changes;
    return it->second;
  }
  if (cache.resolutions.size() >= kMaxCachedResolutions) {
    ++cache.mapping_changes;
    std::erase_if(cache.resolutions,
                  [](const auto& entry) { return entry.second.pins == 0; });
  }
  return cache.resolutions.emplace(std::move(key), std::move(r)).first->second;
}

void DropAllPins(PathCache& cache, const std::string& key) {
  auto it = cache.resolutions.find(key);
  if (it != cache.resolutions.end() && it->second.pins > 0) {
    it->second.pins = 0;
    cache.trusted_hosts.erase(it->second.host);
    ++cache.mapping_changes;
  }
}

}  // namespace platform::internal
