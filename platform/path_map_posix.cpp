// Path texts to host paths on POSIX, with a cache of folder listings for the
// case-insensitive look-up.

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/path_cache.h"
#include "platform/path_map.h"

namespace platform {
namespace {

// Beyond this many cached folders the whole cache is dropped; a run touches
// a few hundred folders at most.
constexpr std::size_t kMaxCachedFolders = 4096;
constexpr std::size_t kMaxCachedResolutions = 16384;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::int64_t MtimeNs(const struct stat& st) {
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

Identity IdentityOf(const struct stat& st) {
  Identity id;
  id.exists = true;
  id.is_directory = S_ISDIR(st.st_mode);
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.mtime_ns = MtimeNs(st);
  id.size = st.st_size;
  return id;
}

Identity StatIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

// Hash and equality of names without regard to ASCII case, taking any
// spelling as it stands: a look-up makes no upper-cased copy of the name.
struct CaseBlindHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : name) {
      hash ^= static_cast<unsigned char>(AsciiUpper(c));
      hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
  }
};
struct CaseBlindEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
  }
};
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

// A shared mutex that tries for a short while before it sleeps: most holds
// last well under a microsecond, and a thread put to sleep and woken again
// costs more than that in system calls.
class BriefSharedMutex {
 public:
  void lock() {
    if (!Tries([this] { return mutex_.try_lock(); })) mutex_.lock();
  }
  void unlock() { mutex_.unlock(); }
  void lock_shared() {
    if (!Tries([this] { return mutex_.try_lock_shared(); })) {
      mutex_.lock_shared();
    }
  }
  void unlock_shared() { mutex_.unlock_shared(); }

 private:
  // Whether `try_once` succeeded within a few tries.
  template <typename TryOnce>
  static bool Tries(TryOnce try_once) {
    for (int i = 0; i < 64; ++i) {
      if (try_once()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    return false;
  }
  std::shared_mutex mutex_;
};

struct PathCache {
  // Shared by threads that only read pinned mappings (workers copying in
  // the folders of a walk step); everything else takes it alone.
  BriefSharedMutex mutex;
  std::unordered_map<std::string, Listing> folders;  // by host folder path
  // By path-text key (see ResolutionKey).
  std::unordered_map<std::string, Resolution> resolutions;
  std::set<std::string> drive_roots_made;
  // Host folders of pinned mappings, with their pin counts: their cached
  // listings are taken as current.
  std::unordered_map<std::string, int> trusted_hosts;
  std::uint64_t scans = 0;
  // Changed by everything that can end a pinned mapping or drop a cached
  // listing, so that a thread's memo of a pinned folder (see HostPath) can
  // tell it still holds.
  std::uint64_t epoch = 0;
};

PathCache& Cache() {
  static PathCache* cache = new PathCache;  // never destroyed: used at exit
  return *cache;
}

// Reads folder `folder` into `listing`. Caller holds the mutex.
bool ScanFolder(PathCache& cache, const std::string& folder,
                const Identity& id, Listing* listing) {
  ++cache.scans;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  listing->seen = id;
  listing->names.clear();
  listing->exact.clear();
  listing->special.clear();
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing->Add(std::string(name));
    if (internal::IsSpecialEntry(entry->d_type)) listing->special.emplace(name);
  }
  bool ok = errno == 0;
  closedir(dir);
  return ok;
}

// Keeps `listing` as the one of host folder `folder`, within the cache's
// bound. An existing entry is assigned in place: a thread's memo of the
// folder keeps pointing at it. Caller holds the mutex.
Listing& StoreListing(PathCache& cache, const std::string& folder,
                      Listing listing) {
  if (cache.folders.size() >= kMaxCachedFolders &&
      cache.folders.count(folder) == 0) {
    cache.folders.clear();
    ++cache.epoch;
  }
  return cache.folders.insert_or_assign(folder, std::move(listing))
      .first->second;
}

// The listing of `folder`, whose identity `id` was just taken; read again
// when the cached one is older. Null when it cannot be listed. Caller holds
// the mutex.
const Listing* CurrentListing(PathCache& cache, const std::string& folder,
                              const Identity& id) {
  if (!id.is_directory) return nullptr;
  auto it = cache.folders.find(folder);
  if (it != cache.folders.end() && it->second.seen == id) return &it->second;
  Listing listing;
  if (!ScanFolder(cache, folder, id, &listing)) {
    if (it != cache.folders.end()) {
      cache.folders.erase(it);
      ++cache.epoch;
    }
    return nullptr;
  }
  return &StoreListing(cache, folder, std::move(listing));
}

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

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Host folder standing for drive `letter`.
std::string DriveRoot(char letter) {
  char variable[] = "INILIFTER_DRIVE_?";
  variable[sizeof variable - 2] = AsciiUpper(letter);
  if (const char* root = std::getenv(variable);
      root != nullptr && *root != '\0') {
    return WithoutTrailingSlashes(root);
  }
  std::string base;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  if (data_home != nullptr && data_home[0] == '/') {
    base = data_home;
  } else {
    base = HomeFolder() + "/.local/share";
  }
  std::string root = WithoutTrailingSlashes(base) + "/inilifter/drive_";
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

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `base` joined with the first `count` components; "." for none of a
// relative path.
template <typename Parts>
std::string Join(const std::string& base, bool relative, const Parts& parts,
                 std::size_t count) {
  std::string out = base;
  for (std::size_t i = 0; i < count; ++i) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += parts[i];
  }
  if (out.empty()) out.push_back(relative ? '.' : '/');
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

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

// Maps the first `count` components from scratch. A component that exists
// as spelled is taken without reading its folder. Caller holds the mutex.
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
    const Listing* listing = CurrentListing(cache, folder, id);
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

// Adds one component of a path text to `parts`, taking "." and ".." out by
// their names alone, as Windows does: ".." never climbs above a drive's root
// (or the host root), only a relative text keeps a leading "..".
void AddComponent(std::string_view part, bool relative,
                  std::vector<std::string_view>* parts) {
  if (part == ".") return;
  if (part == "..") {
    if (!parts->empty() && parts->back() != "..") {
      parts->pop_back();
      return;
    }
    if (!relative) return;
  }
  parts->emplace_back(part);
}

// A path text taken apart: the host folder its components hang from, and
// the components.
struct ParsedText {
  std::string base;
  bool relative = false;
  // Views into the text, which outlives every ParsedText made of it.
  std::vector<std::string_view> parts;
  bool trailing = false;  // ends in a separator
  bool empty = false;     // the text was ""
};

ParsedText Parse(std::string_view text) {
  ParsedText p;
  p.empty = text.empty();
  std::string_view rest = text;
  if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') {
    p.base = DriveRoot(text[0]);
    rest = text.substr(2);
  } else if (!text.empty() && IsSeparator(text[0])) {
    p.base.push_back('/');  // not = "/": a false -Wrestrict in GCC 12
  } else {
    p.relative = true;
  }
  p.parts.reserve(16);  // one allocation for any usual depth
  for (std::size_t pos = 0; pos < rest.size();) {
    if (IsSeparator(rest[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    AddComponent(rest.substr(pos, end - pos), p.relative, &p.parts);
    pos = end;
  }
  p.trailing = !rest.empty() && IsSeparator(rest.back());
  return p;
}

// Maps the first `count` components of `p` from the pinned mapping of the
// first count - 1 (a folder walk pins each folder before it enters the
// folders in it): only the last component is looked up, in the parent's
// cached listing, which a pin takes as current. False where that does not
// apply (parent not pinned or missing, the name not listed, the folder not
// there after all): the caller then maps from scratch. *folder gets what
// stat() sees of the host folder. Caller holds the mutex.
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
  auto listing = cache.folders.find(from.host);
  if (listing == cache.folders.end()) return false;
  const std::string_view name = p.parts[count - 1];
  const std::string* actual = listing->second.Find(name);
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
  if (*actual != name) r.checks.push_back({from.host, listing->second.seen});
  *out = std::move(r);
  *folder = id;
  return true;
}

// How the first `count` components of `p` map, checked or, while a pin holds
// it, as it was last seen (*trusted). *folder gets what stat() saw of the
// host folder when it was checked (untouched when trusted). Caller holds the
// mutex.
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
    ++cache.epoch;
    return it->second;
  }
  if (cache.resolutions.size() >= kMaxCachedResolutions) {
    ++cache.epoch;
    std::erase_if(cache.resolutions,
                  [](const auto& entry) { return entry.second.pins == 0; });
  }
  return cache.resolutions.emplace(std::move(key), std::move(r)).first->second;
}

// Components of `p` that name the folder of the path: all of them after a
// trailing separator, else all but the last.
std::size_t FolderCount(const ParsedText& p) {
  if (p.trailing || p.parts.empty()) return p.parts.size();
  return p.parts.size() - 1;
}

// What pinned listing `listing` says of the entry Find() gave as `actual`.
internal::Listed ListedAs(const Listing& listing, const std::string* actual) {
  if (actual == nullptr) return internal::Listed::kAbsent;
  return listing.special.count(*actual) != 0 ? internal::Listed::kUnknown
                                             : internal::Listed::kPlain;
}

// What MapPinned found: the pinned folder's cached listing (null when the
// folder does not exist) as of `epoch`.
struct PinnedHit {
  bool pinned = false;
  const Listing* listing = nullptr;
  internal::Listed listed = internal::Listed::kUnknown;  // the last component
  std::uint64_t epoch = 0;
  Resolution* resolution = nullptr;  // the pinned mapping, and its key
  std::string key;
};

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
    auto listing = cache.folders.find(r.host);
    if (listing == cache.folders.end()) return false;
    found = &listing->second;
    const std::string* actual = found->Find(*leaf);
    if (actual != nullptr) *leaf = *actual;
    if (hit != nullptr) hit->listed = ListedAs(*found, actual);
  }
  *folder = r.host;
  if (hit != nullptr) {
    hit->listing = found;
    hit->epoch = cache.epoch;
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
                     : Join(p.base, p.relative, p.parts, 0);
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
          auto found = cache.folders.find(r.host);
          if (found != cache.folders.end()) {
            listing = &found->second;
          } else {
            folder = StatIdentity(r.host);
          }
        }
        if (listing == nullptr) listing = CurrentListing(cache, r.host, folder);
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

}  // namespace

namespace {

// A thread's memo of the last few pinned folders it mapped texts in: the
// folder part of the text as spelled, the host folder it maps to (with its
// separator), the folder's cached listing and its pinned mapping with the
// mapping's key, good while the cache's epoch is unchanged (the pin then
// still holds and the listing is still there). A folder walk's worker maps
// a source and a destination per file; a profile call pins its file's
// folder and maps the file twice.
struct FolderMemo {
  std::string text;
  std::string prefix;
  const Listing* listing = nullptr;
  Resolution* resolution = nullptr;
  std::string key;
  std::uint64_t epoch = 0;
  bool valid = false;
};
constexpr std::size_t kFolderMemos = 2;
// A path is still mapped after the thread's memos are gone: the INI cache
// flushes pending edits in an exit handler, after the main thread's
// thread_local objects are destroyed. The flag has no destructor, so it can
// be read then.
thread_local bool t_memos_gone = false;
struct FolderMemos {
  FolderMemo memo[kFolderMemos];
  std::size_t next = 0;
  ~FolderMemos() { t_memos_gone = true; }
};
thread_local FolderMemos t_memos;

// Splits `text` into its folder part and a last component that maps on its
// own ("." and ".." do not); false when it has no such shape.
bool SplitLeaf(std::string_view text, std::string_view* folder,
               std::string_view* leaf) {
  std::size_t sep = text.find_last_of("\\/");
  if (sep == std::string_view::npos || sep + 1 == text.size()) return false;
  *leaf = text.substr(sep + 1);
  if (*leaf == "." || *leaf == "..") return false;
  *folder = text.substr(0, sep + 1);
  return true;
}

// HostPath; *listed (when given) gets what the pinned folder's listing says
// of the last component.
std::string MapText(std::string_view text, internal::Listed* listed) {
  if (listed != nullptr) *listed = internal::Listed::kUnknown;
  // A NUL would cut the host path short and name another file.
  if (text.find('\0') != std::string_view::npos) return {};
  std::string_view folder, leaf;
  if (t_memos_gone || !SplitLeaf(text, &folder, &leaf)) {
    return MapParsed(Parse(text));
  }
  PathCache& cache = Cache();
  for (FolderMemo& memo : t_memos.memo) {
    if (!memo.valid || memo.text != folder) continue;
    std::shared_lock shared(cache.mutex);
    if (memo.epoch != cache.epoch) {
      memo.valid = false;
      break;
    }
    const std::string* actual =
        memo.listing != nullptr ? memo.listing->Find(leaf) : nullptr;
    std::string out;
    out.reserve(memo.prefix.size() + leaf.size());
    out += memo.prefix;
    out += actual != nullptr ? *actual : leaf;
    if (listed != nullptr && memo.listing != nullptr) {
      *listed = ListedAs(*memo.listing, actual);
    }
    return out;
  }
  PinnedHit hit;
  std::string prefix;
  std::string out = MapParsed(Parse(text), &hit, &prefix);
  if (listed != nullptr && hit.pinned && hit.listing != nullptr) {
    *listed = hit.listed;
  }
  if (hit.pinned) {
    FolderMemo& memo = t_memos.memo[t_memos.next];
    t_memos.next = (t_memos.next + 1) % kFolderMemos;
    memo.text.assign(folder);
    memo.prefix = std::move(prefix);
    memo.listing = hit.listing;
    memo.resolution = hit.resolution;
    memo.key = std::move(hit.key);
    memo.epoch = hit.epoch;
    memo.valid = true;
  }
  return out;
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
  if (!t_memos_gone && (IsSeparator(path_text.back()) ||
                        SplitLeaf(path_text, &memo_text, &leaf))) {
    for (FolderMemo& memo : t_memos.memo) {
      if (!memo.valid || memo.resolution == nullptr || memo.text != memo_text) {
        continue;
      }
      std::lock_guard lock(cache.mutex);
      if (memo.epoch != cache.epoch) {
        memo.valid = false;
        break;
      }
      Resolution& r = *memo.resolution;
      ++r.pins;
      key_ = memo.key;
      if (r.complete) {
        host_ = r.host;
        ++cache.trusted_hosts[host_];
      }
      return;
    }
  }
  ParsedText p = Parse(path_text);
  std::lock_guard lock(cache.mutex);
  const std::size_t count = FolderCount(p);
  Identity folder;
  bool trusted = false;
  Resolution& r = FolderResolution(cache, p, count, &folder, &trusted);
  ++r.pins;
  key_ = ResolutionKey(p.base, p.relative, p.parts, count);
  if (r.complete) {
    host_ = r.host;
    ++cache.trusted_hosts[host_];
    // Read the listing now, while it can be checked.
    if (!trusted) CurrentListing(cache, r.host, folder);
  }
}

FolderMappingPin::~FolderMappingPin() {
  if (key_.empty()) return;
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  // A pin dropped meanwhile (a failure, the cache forgotten) may make these
  // counts low, never high: the worst is a check too many.
  auto it = cache.resolutions.find(key_);
  if (it != cache.resolutions.end() && it->second.pins > 0 &&
      --it->second.pins == 0) {
    ++cache.epoch;
  }
  auto host = cache.trusted_hosts.find(host_);
  if (host != cache.trusted_hosts.end() && --host->second <= 0) {
    cache.trusted_hosts.erase(host);
  }
}

void ForgetPathCache() {
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.folders.clear();
  cache.resolutions.clear();
  ++cache.epoch;
  cache.drive_roots_made.clear();
  cache.trusted_hosts.clear();
}

std::uint64_t PathCacheScans() {
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  return cache.scans;
}

namespace internal {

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
  auto it = cache.folders.find(folder_);
  if (it == cache.folders.end()) return;
  if (cache.trusted_hosts.count(folder_) != 0) {
    trusted_ = current_ = true;  // pinned: taken as current, no stat
    return;
  }
  struct stat st;
  if (folder_st == nullptr) {
    if (stat(folder_.c_str(), &st) != 0) return;
    folder_st = &st;
  }
  current_ = it->second.Matches(*folder_st);
  if (current_) mtime_ns_ = it->second.seen.mtime_ns;
}

PathCacheNote::PathCacheNote(const std::string& path) {
  if (Split(path)) Look(nullptr);
}

PathCacheNote::PathCacheNote(const std::string& path,
                             const struct stat& folder_st) {
  if (Split(path)) Look(&folder_st);
}

void PathCacheNote::Created() {
  if (!current_) return;
  current_ = false;
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.folders.find(folder_);
  if (it == cache.folders.end()) return;
  if (trusted_) {
    // The folder's identity is left as it was seen: once unpinned, the
    // next check reads the listing again.
    it->second.Add(name_);
    return;
  }
  struct stat st;
  if (stat(folder_.c_str(), &st) != 0 ||
      it->second.seen.dev != st.st_dev || it->second.seen.ino != st.st_ino ||
      it->second.seen.mtime_ns != mtime_ns_) {
    return;  // rescanned or replaced meanwhile
  }
  it->second.seen.mtime_ns = MtimeNs(st);
  it->second.seen.size = st.st_size;
  it->second.Add(name_);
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
    if (i >= special.size() || special[i]) listing.special.insert(entries[i].name);
  }
  const std::string key = WithoutTrailingSlashes(folder);
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  StoreListing(cache, key, std::move(listing));
}

std::string HostPathListed(std::string_view text, Listed* listed) {
  return MapText(text, listed);
}

bool IsSpecialEntry(unsigned char d_type) {
  return d_type != DT_REG && d_type != DT_DIR;
}

std::string HostPathChecked(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return {};
  ParsedText p = Parse(text);
  {
    PathCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // The key HostPath maps this text's folder part under.
    const std::size_t count = p.parts.empty() ? 0 : p.parts.size() - 1;
    auto it = cache.resolutions.find(
        ResolutionKey(p.base, p.relative, p.parts, count));
    if (it != cache.resolutions.end() && it->second.pins > 0) {
      it->second.pins = 0;
      cache.trusted_hosts.erase(it->second.host);
      ++cache.epoch;
    }
  }
  return MapParsed(std::move(p));
}

}  // namespace internal
}  // namespace platform
