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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/path_cache.h"
#include "platform/path_map.h"

namespace platform {
namespace {

// Beyond this many cached folders the whole cache is dropped; a run touches
// a few hundred folders at most.
constexpr std::size_t kMaxCachedFolders = 4096;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::int64_t MtimeNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
         st.st_mtim.tv_nsec;
}

struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime_ns = 0;
  off_t size = 0;  // changes with each new entry on some file systems
  // Upper-cased name -> the name that sorts first in byte order among the
  // entries spelled that way.
  std::unordered_map<std::string, std::string> names;

  bool Matches(const struct stat& st) const {
    return dev == st.st_dev && ino == st.st_ino && mtime_ns == MtimeNs(st) &&
           size == st.st_size;
  }
  void Add(const std::string& name) {
    auto [it, inserted] = names.try_emplace(AsciiUpper(name), name);
    if (!inserted && name < it->second) it->second = name;
  }
};

struct PathCache {
  std::mutex mutex;
  std::unordered_map<std::string, Listing> folders;  // by host folder path
  std::set<std::string> drive_roots_made;
  std::uint64_t scans = 0;
};

PathCache& Cache() {
  static PathCache* cache = new PathCache;  // never destroyed: used at exit
  return *cache;
}

// Reads folder `folder` into `listing`. Caller holds the mutex.
bool ScanFolder(PathCache& cache, const std::string& folder,
                const struct stat& st, Listing* listing) {
  ++cache.scans;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  listing->dev = st.st_dev;
  listing->ino = st.st_ino;
  listing->mtime_ns = MtimeNs(st);
  listing->size = st.st_size;
  listing->names.clear();
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") listing->Add(std::string(name));
  }
  bool ok = errno == 0;
  closedir(dir);
  return ok;
}

// The actual spelling of the entry of `folder` that equals `name` without
// regard to ASCII case, or nothing.
std::optional<std::string> FindCaseInsensitive(const std::string& folder,
                                               std::string_view name) {
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  auto it = cache.folders.find(folder);
  if (it == cache.folders.end() || !it->second.Matches(st)) {
    Listing listing;
    if (!ScanFolder(cache, folder, st, &listing)) {
      if (it != cache.folders.end()) cache.folders.erase(it);
      return {};
    }
    if (cache.folders.size() >= kMaxCachedFolders) cache.folders.clear();
    it = cache.folders.insert_or_assign(folder, std::move(listing)).first;
  }
  auto found = it->second.names.find(AsciiUpper(name));
  if (found == it->second.names.end()) return {};
  return found->second;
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
  std::string variable = "INILIFTER_DRIVE_";
  variable += AsciiUpper(letter);
  if (const char* root = std::getenv(variable.c_str());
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
  std::lock_guard lock(cache.mutex);
  if (cache.drive_roots_made.insert(root).second) MakeFolders(root);
  return root;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `base` joined with the first `count` components; "." for none of a
// relative path.
std::string Join(const std::string& base, bool relative,
                 const std::vector<std::string>& parts, std::size_t count) {
  std::string out = base;
  for (std::size_t i = 0; i < count; ++i) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += parts[i];
  }
  if (out.empty()) out = relative ? "." : "/";
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string HostPath(std::string_view text) {
  // A NUL would cut the host path short and name another file.
  if (text.find('\0') != std::string_view::npos) return {};
  std::string base;  // host folder the components hang from
  bool relative = false;
  std::string_view rest = text;
  if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') {
    base = DriveRoot(text[0]);
    rest = text.substr(2);
  } else if (!text.empty() && IsSeparator(text[0])) {
    base = "/";
  } else {
    relative = true;
  }

  std::vector<std::string> parts;
  for (std::size_t pos = 0; pos < rest.size();) {
    if (IsSeparator(rest[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    parts.emplace_back(rest.substr(pos, end - pos));
    pos = end;
  }
  bool trailing = !rest.empty() && IsSeparator(rest.back());

  // The longest prefix that exists as spelled needs no look-up: the exact
  // spelling of each of its components wins. Usually the whole path or all
  // but its last component.
  std::size_t exact = parts.size();
  while (exact > 0 && !Exists(Join(base, relative, parts, exact))) --exact;
  for (std::size_t i = exact; i < parts.size(); ++i) {
    if (i > exact && Exists(Join(base, relative, parts, i + 1))) continue;
    std::optional<std::string> actual =
        FindCaseInsensitive(Join(base, relative, parts, i), parts[i]);
    if (!actual) break;  // the rest does not exist: keep it as given
    parts[i] = std::move(*actual);
  }

  std::string out = relative && parts.empty()
                        ? std::string()
                        : Join(base, relative, parts, parts.size());
  if (trailing && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

void ForgetPathCache() {
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.folders.clear();
  cache.drive_roots_made.clear();
}

std::uint64_t PathCacheScans() {
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  return cache.scans;
}

namespace internal {

PathCacheNote::PathCacheNote(const std::string& path) {
  std::string entry = WithoutTrailingSlashes(path);
  std::size_t slash = entry.rfind('/');
  if (slash == std::string::npos) {
    folder_ = ".";
    name_ = entry;
  } else {
    folder_ = slash == 0 ? "/" : entry.substr(0, slash);
    name_ = entry.substr(slash + 1);
  }
  if (name_.empty() || name_ == "." || name_ == "..") return;
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.folders.find(folder_);
  struct stat st;
  current_ = it != cache.folders.end() && stat(folder_.c_str(), &st) == 0 &&
             it->second.Matches(st);
  if (current_) mtime_ns_ = it->second.mtime_ns;
}

void PathCacheNote::Created() {
  if (!current_) return;
  current_ = false;
  PathCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.folders.find(folder_);
  struct stat st;
  if (it == cache.folders.end() || stat(folder_.c_str(), &st) != 0 ||
      it->second.dev != st.st_dev || it->second.ino != st.st_ino ||
      it->second.mtime_ns != mtime_ns_) {
    return;  // rescanned or replaced meanwhile
  }
  it->second.mtime_ns = MtimeNs(st);
  it->second.size = st.st_size;
  it->second.Add(name_);
}

}  // namespace internal
}  // namespace platform
