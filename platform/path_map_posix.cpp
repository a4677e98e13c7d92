// Path texts to host paths on POSIX: drive letters to host folders, and each
// component found without regard to case, from the path cache
// (resolution_cache.h) and, for folders pinned lately, the thread's memos
// (folder_memo.h).

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/folder_memo.h"
#include "platform/listing_cache.h"
#include "platform/path_cache.h"
#include "platform/path_map.h"
#include "platform/path_text.h"
#include "platform/resolution_cache.h"

namespace platform {
namespace {

using internal::AddPin;
using internal::Cache;
using internal::DropPin;
using internal::FolderMemos;
using internal::FolderResolution;
using internal::Identity;
using internal::Listing;
using internal::ParsedText;
using internal::PathCache;
using internal::PinnedHit;
using internal::Resolution;
using internal::ResolutionKey;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir) {
    return pw->pw_dir;
  }
  return "/";
}

// mkdir -p; failures show up when the path is used.
void MakeFolders(const std::string& path) {
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      mkdir(path.substr(0, pos).c_str(), 0777);
    }
  }
}

// Host folder standing for drive `letter`.
std::string DriveRoot(char letter) {
  char variable[] = "INILIFTER_DRIVE_?";
  variable[sizeof variable - 2] = AsciiUpper(letter);
  if (const char* root = std::getenv(variable);
      root != nullptr && *root != '\0') {
    return internal::WithoutTrailingSlashes(root);
  }
  std::string base;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  if (data_home != nullptr && data_home[0] == '/') {
    base = data_home;
  } else {
    base = HomeFolder() + "/.local/share";
  }
  std::string root =
      internal::WithoutTrailingSlashes(base) + "/inilifter/drive_";
  root += AsciiLower(letter);
  PathCache& cache = Cache();
  {
    std::shared_lock shared(cache.mutex);
    if (cache.drive_roots_made.count(root) != 0) return root;
  }
  std::lock_guard lock(cache.mutex);
  if (cache.drive_roots_made.insert(root).second) MakeFolders(root);
  return root;
}

ParsedText Parse(std::string_view text) {
  ParsedText p;
  static_cast<internal::PathText&>(p) = internal::SplitPathText(text);
  if (p.drive != '\0') {
    p.base = DriveRoot(p.drive);
  } else if (!p.relative) {
    p.base.push_back('/');  // not = "/": a false -Wrestrict in GCC 12
  }
  return p;
}

// The fast way for a text in a pinned folder whose listing is cached: only
// reads the cache, under the shared lock. `p` holds the folder's components;
// *leaf gets the spelling found. False when it does not apply.
bool MapPinned(PathCache& cache, const ParsedText& p, std::string* folder,
               std::string* leaf, PinnedHit* hit) {
  std::shared_lock shared(cache.mutex);
  std::string key = ResolutionKey(p.base, p.relative, p.parts, p.parts.size());
  auto it = cache.resolutions.find(key);
  if (it == cache.resolutions.end() || it->second.pins <= 0) return false;
  Resolution& r = it->second;
  const Listing* found = nullptr;
  if (r.complete) {
    found = cache.listings.Cached(r.host);
    if (found == nullptr) return false;
    const std::string* actual = found->Find(*leaf);
    if (actual != nullptr) *leaf = *actual;
    if (hit != nullptr) hit->listed = internal::ListedAs(*found, actual);
  }
  *folder = r.host;
  if (hit != nullptr) {
    hit->listing = found;
    hit->epoch = cache.Epoch();
    hit->pinned = true;
    hit->resolution = &r;
    hit->key = std::move(key);
  }
  return true;
}

std::string MapParsed(ParsedText p, PinnedHit* hit = nullptr,
                      std::string* prefix = nullptr) {
  std::string out;
  if (p.parts.empty()) {
    // "" names no file; "." (or "a\..") the working folder.
    out = p.relative ? std::string(p.empty ? "" : ".")
                     : internal::Join(p.base, p.relative, p.parts, 0);
  } else {
    // The folder part is mapped once and then only re-checked (or, while
    // pinned, not even that): a run maps thousands of paths in the same few
    // folders. The last component is looked up in its folder's cached
    // listing.
    const std::size_t folder_count = p.parts.size() - 1;
    PathCache& cache = Cache();
    std::string leaf(p.parts.back());
    p.parts.pop_back();
    if (!MapPinned(cache, p, &out, &leaf, hit)) {
      std::lock_guard lock(cache.mutex);
      Identity folder;
      bool trusted = false;
      const Resolution& r =
          FolderResolution(cache, p, folder_count, &folder, &trusted);
      if (r.complete) {
        const Listing* listing = nullptr;
        if (trusted) {
          listing = cache.listings.Cached(r.host);
          if (listing == nullptr) folder = internal::StatIdentity(r.host);
        }
        if (listing == nullptr) {
          listing = cache.listings.Current(r.host, folder);
        }
        if (listing != nullptr) {
          if (const std::string* actual = listing->Find(leaf)) leaf = *actual;
        }
      }
      out = r.host;
    }
    if (folder_count == 0 && p.relative) out.clear();  // not "./name"
    if (!out.empty() && out.back() != '/') out += '/';
    if (prefix != nullptr) *prefix = out;
    out += leaf;
  }
  if (p.trailing && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

// MapText for a text in folder `folder` with last component `leaf`, from
// the thread's memos or else remembered there when the folder is pinned.
std::string MapRemembered(FolderMemos& memos, std::string_view text,
                          std::string_view folder, std::string_view leaf,
                          internal::Listed* listed) {
  PathCache& cache = Cache();
  std::string out;
  if (memos.Map(cache, folder, leaf, listed, &out)) return out;
  PinnedHit hit;
  std::string prefix;
  out = MapParsed(Parse(text), &hit, &prefix);
  if (listed != nullptr && hit.pinned && hit.listing != nullptr) {
    *listed = hit.listed;
  }
  if (hit.pinned) memos.Remember(folder, std::move(prefix), &hit);
  return out;
}

// HostPath; *listed (when given) gets what the pinned folder's listing says
// of the last component.
std::string MapText(std::string_view text, internal::Listed* listed) {
  if (listed != nullptr) *listed = internal::Listed::kUnknown;
  // A NUL would cut the host path short and name another file.
  if (text.find('\0') != std::string_view::npos) return {};
  std::string_view folder, leaf;
  if (!internal::SplitLeaf(text, &folder, &leaf)) return MapParsed(Parse(text));
  FolderMemos* memos = internal::ThreadFolderMemos();
  if (memos == nullptr) return MapParsed(Parse(text));
  return MapRemembered(*memos, text, folder, leaf, listed);
}

}  // namespace

std::string HostPath(std::string_view text) { return MapText(text, nullptr); }

FolderMappingPin::FolderMappingPin(std::string_view path_text) {
  if (path_text.empty() || path_text.find('\0') != std::string_view::npos) {
    return;
  }
  PathCache& cache = Cache();
  // A folder already pinned that this thread has mapped a file in (the
  // thousands of profile calls on one file): counted once more, with no
  // mapping at all.
  std::string_view memo_text = path_text, leaf;
  if (internal::IsSeparator(path_text.back()) ||
      internal::SplitLeaf(path_text, &memo_text, &leaf)) {
    FolderMemos* memos = internal::ThreadFolderMemos();
    if (memos != nullptr && memos->Pin(cache, memo_text, &key_, &host_)) {
      return;
    }
  }
  ParsedText p = Parse(path_text);
  std::lock_guard lock(cache.mutex);
  const std::size_t count = internal::FolderCount(p);
  Identity folder;
  bool trusted = false;
  Resolution& r = FolderResolution(cache, p, count, &folder, &trusted);
  AddPin(cache, r, &host_);
  key_ = ResolutionKey(p.base, p.relative, p.parts, count);
  // Read the listing now, while it can be checked.
  if (r.complete && !trusted) cache.listings.Current(r.host, folder);
}

FolderMappingPin::~FolderMappingPin() {
  if (key_.empty()) return;
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  DropPin(cache, key_, host_);
}

void ForgetPathCache() {
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.listings.Clear();
  cache.resolutions.clear();
  ++cache.mapping_changes;
  cache.drive_roots_made.clear();
  cache.trusted_hosts.clear();
}

std::uint64_t PathCacheScans() {
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  return cache.listings.scans();
}

namespace internal {

std::string HostPathListed(std::string_view text, Listed* listed) {
  return MapText(text, listed);
}

std::string HostPathChecked(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return {};
  ParsedText p = Parse(text);
  {
    PathCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // The key HostPath maps this text's folder part under.
    const std::size_t count = p.parts.empty() ? 0 : p.parts.size() - 1;
    DropAllPins(cache, ResolutionKey(p.base, p.relative, p.parts, count));
  }
  return MapParsed(std::move(p));
}

}  // namespace internal
}  // namespace platform
